"""The command line of the reference: dump, records, write, put, delete,
key, lock, path, settings and flip (testserver/README-securestore.md
describes each, with its output lines and exit codes)."""

import argparse
import os
import sys

from . import data_file, key_file, lines, lock_file, profiles, settings, store_path
from .errors import WRONG_KEY, StoreError
from .store import Store
from .writer_info import current

EXIT_STORE_ERROR = 1


def _key_argument(text: str) -> bytes:
    if text == "default":
        return bytes(24)
    if text == "random":
        return os.urandom(24)
    key = bytes.fromhex(text)
    if len(key) != 24:
        raise argparse.ArgumentTypeError("a store key is 48 hexadecimal digits")
    return key


def _offset(text: str) -> int:
    return int(text, 0)


def _writer_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--time", type=int, help="seconds since 1970 (default: now)")
    parser.add_argument("--user", help="user name (default: this process's)")
    parser.add_argument("--host", help="host name (default: this host's)")


def _writer(args):
    return current(args.time, None if args.user is None else lines.decode(args.user),
                   None if args.host is None else lines.decode(args.host))


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python3 -m calder_testserver.securestore")
    parser.add_argument("--settings", help="key-material settings file")
    parser.add_argument("--system", default="WYD", help="system name of the file names")
    parser.add_argument("--show-secrets", action="store_true",
                        help="print deciphered secret texts")
    parser.add_argument("--extra-key", type=_key_argument, action="append", default=[],
                        help="a further key tried after the key file's and the default key")
    commands = parser.add_subparsers(dest="command", required=True)

    commands.add_parser("dump", help="the store's profiles").add_argument("dir")
    commands.add_parser("records", help="every record of the data file").add_argument("dir")

    write = commands.add_parser("write", help="write profiles")
    write.add_argument("dir")
    write.add_argument("profile", nargs="*")
    write.add_argument("--append", action="store_true")
    write.add_argument("--key", type=_key_argument)
    write.add_argument("--no-limits", action="store_true")
    _writer_options(write)

    put = commands.add_parser("put", help="write one record")
    put.add_argument("dir")
    put.add_argument("record_key")
    put.add_argument("text")
    put.add_argument("--plain", action="store_true")
    put.add_argument("--no-limits", action="store_true")
    _writer_options(put)

    delete = commands.add_parser("delete", help="mark a record key's records deleted")
    delete.add_argument("dir")
    delete.add_argument("record_key")

    key = commands.add_parser("key", help="the key file")
    key.add_argument("dir")
    key.add_argument("--set", type=_key_argument)
    _writer_options(key)

    lock = commands.add_parser("lock", help="the lock file")
    lock.add_argument("dir")
    making = lock.add_mutually_exclusive_group()
    making.add_argument("--write", action="store_true")
    making.add_argument("--hold", action="store_true")
    lock.add_argument("--kind", choices=("update", "read"), default="update")
    _writer_options(lock)

    path = commands.add_parser("path", help="the store directory of this platform")
    path.add_argument("--uid", type=int)
    path.add_argument("--no-ident", action="store_true")

    settings_command = commands.add_parser("settings", help="the key-material settings file")
    settings_command.add_argument("--create", action="store_true")

    flip = commands.add_parser("flip", help="XOR one byte of a file")
    flip.add_argument("file")
    flip.add_argument("offset", type=_offset)
    flip.add_argument("mask", type=_offset, nargs="?", default=1)
    return parser


def _store(args) -> Store:
    return Store(args.dir, settings.load(args.settings), args.system, args.extra_key)


def _dump(args, out) -> None:
    for profile in profiles.read_profiles(_store(args)):
        print(lines.format_profile(profile, args.show_secrets), file=out)


def _record_line(store: Store, record: data_file.Record, show_secrets: bool) -> str:
    writer = record.writer
    pairs = [("offset", record.offset), ("length", record.length),
             ("key", lines.encode(record.key)), ("deleted", record.deleted),
             ("plain", record.plaintext), ("raw", record.raw), ("time", writer.time),
             ("user", lines.encode(writer.user)), ("host", lines.encode(writer.host))]
    if not record.complete:
        return lines.fields(pairs + [("checksum", "short"), ("kind", 6), ("keyused", "-")])
    checksum = "ok" if data_file.checksum_ok(record, store.material, as_written=True) else "bad"
    pairs.append(("checksum", checksum))
    if checksum == "bad":
        return lines.fields(pairs + [("kind", 6), ("keyused", "-")])
    try:
        text, used = data_file.decode_payload(record, store.store_key(), store.material,
                                              store.extra_keys)
    except StoreError as error:
        return lines.fields(pairs + [("kind", 5 if error.code == WRONG_KEY else 6),
                                     ("keyused", "-")])
    secret = record.plaintext != 1
    kind = (2 if secret else 1) + (2 if record.raw == 1 else 0)
    shown = None if secret and not show_secrets else lines.encode(text)
    return lines.fields(pairs + [("kind", kind), ("keyused", used or "-"), ("text", shown)])


def _records(args, out) -> None:
    store = _store(args)
    for record in store.records():
        print(_record_line(store, record, args.show_secrets), file=out)


def _write(args, out) -> None:
    store = _store(args)
    store.check_backups()
    given = args.profile or [line for line in sys.stdin.read().splitlines() if line.strip()]
    wanted = [lines.parse_profile(line) for line in given]
    writer = _writer(args)
    if args.key is not None:
        store.set_key(args.key, writer)
    data = store.data() if args.append else b""
    store_key = store.store_key()
    for profile in wanted:
        key = profiles.normalize_key(profile.key)
        for field, record_name, plaintext in profiles.FIELDS:
            value = getattr(profile, field)
            if value is not None:
                data = data_file.put_record(data, profiles.record_key(key, record_name), value,
                                            plaintext, store_key, store.material, writer,
                                            limits=not args.no_limits)
    store.write_data(data)


def _put(args, out) -> None:
    _store(args).put(args.record_key.encode("latin-1"), lines.decode(args.text), args.plain,
                     _writer(args), limits=not args.no_limits)


def _delete(args, out) -> None:
    _store(args).delete(args.record_key.encode("latin-1"))


def _key(args, out) -> None:
    store = Store(args.dir, None, args.system)
    if args.set is not None:
        store.set_key(args.set, _writer(args))
    content = store.key_content()
    key = key_file.parse(content, store.key_path)
    if not content:
        print("default", file=out)
        return
    writer = key_file.writer(content)
    print(lines.fields([("key", key.hex().upper()), ("type", content[11]), ("time", writer.time),
                        ("user", lines.encode(writer.user)),
                        ("host", lines.encode(writer.host))]), file=out)


def _lock(args, out) -> None:
    store = Store(args.dir, None, args.system)
    kind = lock_file.KIND_READ if args.kind == "read" else lock_file.KIND_UPDATE
    if args.hold:
        fd = lock_file.create_and_hold(store.lock_path, _writer(args), kind)
        print("held", file=out, flush=True)
        sys.stdin.buffer.read()
        os.unlink(store.lock_path)
        os.close(fd)
        return
    if args.write:
        fd = os.open(store.lock_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, lock_file.build(_writer(args), kind))
        os.close(fd)
    try:
        with open(store.lock_path, "rb") as f:
            content = f.read()
    except FileNotFoundError:
        print("none", file=out)
        return
    lock = lock_file.parse(content, store.lock_path)
    print("lock " + lines.fields([
        ("kind", lock.kind_word), ("user", lines.encode(lock.writer.user)),
        ("host", lines.encode(lock.writer.host)), ("time", lock.writer.time),
        ("since", lines.encode(lock.since.encode("ascii"))),
        ("live", "yes" if lock_file.has_live_holder(store.lock_path) else "no")]), file=out)


def _path(args, out) -> None:
    print(store_path.store_directory(uid=args.uid, allow_ident=not args.no_ident), file=out)


def _settings(args, out) -> None:
    path = args.settings or settings.default_path()
    if args.create:
        print(f"{'created' if settings.create(path) else 'exists'} {path}", file=out)
    settings.load(path)
    if not args.create:
        print(path, file=out)


def _flip(args, out) -> None:
    with open(args.file, "r+b") as f:
        size = f.seek(0, os.SEEK_END)
        offset = args.offset + size if args.offset < 0 else args.offset
        if not 0 <= offset < size:
            raise StoreError(-3, f"offset {args.offset} is outside the {size} bytes of "
                             f"\"{args.file}\"")
        f.seek(offset)
        old = f.read(1)[0]
        f.seek(offset)
        f.write(bytes([old ^ (args.mask & 0xFF)]))
    print(f"{offset}: 0x{old:02X} -> 0x{old ^ (args.mask & 0xFF):02X}", file=out)


_COMMANDS = {"dump": _dump, "records": _records, "write": _write, "put": _put,
             "delete": _delete, "key": _key, "lock": _lock, "path": _path,
             "settings": _settings,
             "flip": _flip}


def main(argv=None, out=None) -> int:
    args = _parser().parse_args(argv)
    out = out or sys.stdout
    try:
        _COMMANDS[args.command](args, out)
    except StoreError as error:
        print(f"securestore: {error.code}: {error.message}", file=sys.stderr)
        return EXIT_STORE_ERROR
    except (OSError, ValueError, KeyError) as error:
        print(f"securestore: {error}", file=sys.stderr)
        return EXIT_STORE_ERROR
    return 0
