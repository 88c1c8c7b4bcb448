"""Where a user's store directory is on this platform (docs/secure-store.md):

    $HOME/.calder/.wyd/IDENTITY/S-1-22-1-UID

or the directory that a non-empty WYD_USE_STORE_PATH names. IDENTITY is a
valid WYD_USE_IDENT (not empty; letters, digits, "-", "." and "_") where the
caller allows it, else the host name; an invalid value counts as unset. A
valid identity together with a store path is an error where the identity is
allowed; where it is not, the store path wins.
"""

import os
import pwd
import socket

_IDENT_CHARACTERS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._")


class StorePathError(ValueError):
    pass


def is_valid_ident(text: str) -> bool:
    return bool(text) and set(text) <= _IDENT_CHARACTERS


def identity_text(uid: int) -> str:
    """The user's identity in the security-identifier form: revision 1,
    authority 22, sub-authorities 1 and the user id."""
    return f"S-1-22-1-{uid}"


def store_directory(environ=None, uid: int | None = None, allow_ident: bool = True) -> str:
    environ = os.environ if environ is None else environ
    uid = os.getuid() if uid is None else uid
    store_path = environ.get("WYD_USE_STORE_PATH") or None
    ident = environ.get("WYD_USE_IDENT", "") if allow_ident else ""
    ident = ident if is_valid_ident(ident) else None
    if store_path and ident:
        raise StorePathError(f"Both the environment variable WYD_USE_STORE_PATH: {store_path} and "
                             f"the environment variable WYD_USE_IDENT: {ident} cannot be set "
                             "together.")
    if store_path:
        return store_path
    if uid == os.getuid():
        home = environ.get("HOME") or pwd.getpwuid(uid).pw_dir
    else:
        home = pwd.getpwuid(uid).pw_dir
    return os.path.join(home, ".calder", ".wyd", ident or socket.gethostname(),
                        identity_text(uid))
