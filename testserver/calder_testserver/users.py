"""The user database of the test server, from the command line.

    python3 -m calder_testserver.users add --db F --user U --password-env VAR
        --method SCRAMSHA256|SCRAMPBKDF2SHA256 [--iterations N] [--salt-hex H]
    python3 -m calder_testserver.users add-ticket --db F --method JWT|SAML|TessanLogon
        --user U --ticket-env VAR
    python3 -m calder_testserver.users list --db F

The password and the ticket are read from the environment variable named,
never from the command line (which other users see in the process list);
a password is proved in its CESU-8 form (the client converts every password
to CESU-8 before its logon methods see it, so a character beyond U+FFFF is
two three-byte surrogates, not one four-byte sequence); a ticket is its
UTF-8 bytes. Exit 0, or 2 with a
message on standard error.
"""

import argparse
import os
import sys

from .cesu8_reference import cesu8
from .scram import METHODS
from .user_store import TICKET_METHODS, UserStore


def _secret_text(parser: argparse.ArgumentParser, name: str) -> str:
    value = os.environ.get(name)
    if value is None:
        parser.error(f"environment variable {name} is not set")
    return value


def _secret(parser: argparse.ArgumentParser, name: str) -> bytes:
    return _secret_text(parser, name).encode("utf-8")


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m calder_testserver.users",
                                     description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    add = commands.add_parser("add", help="store a user's SCRAM verifier")
    add.add_argument("--method", choices=METHODS, required=True)
    add.add_argument("--password-env", required=True, metavar="VAR")
    add.add_argument("--iterations", type=int, help="SCRAMPBKDF2SHA256 only; default 15000")
    add.add_argument("--salt-hex", type=bytes.fromhex, help="the salt; default 16 random bytes")
    ticket = commands.add_parser("add-ticket", help="accept a ticket for a database user")
    ticket.add_argument("--method", choices=TICKET_METHODS, required=True)
    ticket.add_argument("--ticket-env", required=True, metavar="VAR")
    listing = commands.add_parser("list", help="the users and tickets, without key material")
    for sub in (add, ticket, listing):
        sub.add_argument("--db", required=True, help="the SQLite file (made 0600)")
    for sub in (add, ticket):
        sub.add_argument("--user", required=True)
    args = parser.parse_args(argv)
    try:
        store = UserStore.open(args.db)
    except OSError as error:
        parser.error(str(error))
    try:
        if args.command == "add":
            store.add_user(args.user, args.method, cesu8(_secret_text(parser, args.password_env)),
                           args.iterations, args.salt_hex)
        elif args.command == "add-ticket":
            store.add_ticket(args.method, _secret(parser, args.ticket_env), args.user)
        else:
            sys.stdout.write("".join(f"{line}\n" for line in store.listing()))
    except ValueError as error:
        parser.error(str(error))
    finally:
        store.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
