"""The server side of the Kerberos logon method GSS: the acceptor of a
Kerberos 5 security context through the system's GSS-API (python3-gssapi),
with the keytab of the server's service principal.

The exchange (docs/wire-protocol.md, "The Kerberos method"), each token a
nested list [mechanism, request type, ...]:

    AUTHENTICATE 1  client: [mech, 1, name type, client principal]
                    server: [mech, 2, name type, service principal, database user]
    AUTHENTICATE 2  client: [mech, 3, context token]
                    server: [mech, 6, context token]     the context is established
                            [mech, 4, context token]     the acceptor needs more
    CONNECT         client: [mech, 5] or [mech, 5, context token]
                    server: [mech, 7, session cookie]

The principal the client names in its first token only chooses the database
user the server announces; the logon is granted only when the accepted
context's initiator is that same principal. A principal without a database
user, a context token the acceptor refuses, or an initiator other than the
named principal is a denied logon (None). Context tokens and cookies never
reach the received file or an error text.
"""

import argparse
from dataclasses import dataclass, field

from .auth_tokens import decode_token
from .logon_methods import new_cookie
from .protocol import ProtocolError

GSS = "GSS"
KERBEROS_5 = b"1.2.840.113554.1.2.2"
PRINCIPAL_NAME_TYPE = b"1.2.840.113554.1.2.2.1"
CLIENT_NAME_REQUEST = 1
SERVICE_PRINCIPAL_NAME_REPLY = 2
CONTINUE_REQUEST = 3
CONTINUE_REPLY = 4
ESTABLISHED_REQUEST = 5
FINAL_REPLY = 6
CONNECT_REPLY = 7


@dataclass
class GssSettings:
    """The acceptor's setup: the service principal the server names to the
    client, the keytab it accepts with (None: the default, KRB5_KTNAME), and
    the database user of each Kerberos principal."""
    service_principal: str
    keytab: str | None = None
    users: dict[str, str] = field(default_factory=dict)


def add_arguments(group) -> None:
    """The switches of the Kerberos method, added to the real methods' group."""
    group.add_argument("--gss-service-principal", metavar="NAME",
                       help="the service principal named to a Kerberos client (e.g. "
                            "calder/localhost@REALM); the Kerberos method GSS is served only "
                            "with it")
    group.add_argument("--gss-keytab", metavar="PATH",
                       help="the keytab of the service principal (default: KRB5_KTNAME)")
    group.add_argument("--gss-user", action="append", default=[], metavar="PRINCIPAL=USER",
                       help="the database user of a Kerberos principal (repeatable)")


def settings_from(args: argparse.Namespace) -> GssSettings | None:
    if not getattr(args, "gss_service_principal", None):
        return None
    users = {}
    for text in args.gss_user:
        principal, sep, user = text.partition("=")
        if not sep or not principal or not user:
            raise ValueError(f"--gss-user {text!r}: PRINCIPAL=USER")
        users[principal] = user
    return GssSettings(args.gss_service_principal, args.gss_keytab, users)


def _nested(data: bytes, least: int, what: str) -> list[bytes]:
    parameters = decode_token(data)
    if len(parameters) < least:
        raise ProtocolError(f"GSS {what} holds {len(parameters)} parameters, not at least {least}")
    if parameters[0] != KERBEROS_5:
        raise ProtocolError(f"GSS {what} names the mechanism {parameters[0]!r}, not Kerberos 5")
    if len(parameters[1]) != 1:
        raise ProtocolError(f"GSS {what}: a request type of {len(parameters[1])} bytes, not 1")
    return parameters


def _expect(parameters: list[bytes], request_type: int, what: str) -> None:
    if parameters[1][0] != request_type:
        raise ProtocolError(f"GSS {what}: request type {parameters[1][0]}, not {request_type}")


def _type(value: int) -> bytes:
    return bytes([value])


class GssMethod:
    """One Kerberos logon: two AUTHENTICATE rounds, then CONNECT."""
    name = GSS

    def __init__(self, context):
        self.settings: GssSettings | None = context.gss
        self.cookies = context.cookies
        self.cookie = context.cookie
        self.cookie_length = context.cookie_length
        self.principal = ""
        self.database_user: bytes | None = None
        self.acceptor = None
        self.denied = False

    def available(self, user: bytes) -> bool:
        return self.settings is not None

    def continues(self) -> bool:
        """Whether the client's next request is one more AUTHENTICATE."""
        return self.database_user is not None and not self.denied and (
            self.acceptor is None or not self.acceptor.complete)

    def challenge(self, user: bytes, data: bytes):
        """The client name request: answered with the service principal and
        the database user of the named principal."""
        parameters = _nested(data, 4, "client name request")
        _expect(parameters, CLIENT_NAME_REQUEST, "client name request")
        if parameters[2] != PRINCIPAL_NAME_TYPE:
            raise ProtocolError(f"GSS client name type {parameters[2]!r}, not "
                                f"{PRINCIPAL_NAME_TYPE.decode()}")
        self.principal = parameters[3].decode("utf-8", "replace")
        found = self.settings.users.get(self.principal)
        if found is None:
            return None
        self.database_user = found.encode("utf-8")
        return [KERBEROS_5, _type(SERVICE_PRINCIPAL_NAME_REPLY), PRINCIPAL_NAME_TYPE,
                self.settings.service_principal.encode("utf-8"), self.database_user]

    def step(self, user: bytes, data: bytes):
        """A context token of the client: the acceptor's answer, None when
        it refuses the token."""
        import gssapi  # only a server that serves Kerberos needs it

        parameters = _nested(data, 3, "context request")
        _expect(parameters, CONTINUE_REQUEST, "context request")
        try:
            if self.acceptor is None:
                store = None if self.settings.keytab is None else {
                    "keytab": self.settings.keytab}
                credentials = gssapi.Credentials(usage="accept", store=store)
                self.acceptor = gssapi.SecurityContext(usage="accept", creds=credentials)
            answer = self.acceptor.step(parameters[2]) or b""
        except gssapi.exceptions.GSSError:
            self.denied = True
            return None
        if self.acceptor.complete and not self._initiator_is_named():
            self.denied = True
            return None
        kind = FINAL_REPLY if self.acceptor.complete else CONTINUE_REPLY
        return [KERBEROS_5, _type(kind), answer]

    def _initiator_is_named(self) -> bool:
        return str(self.acceptor.initiator_name) == self.principal

    def finish(self, user: bytes, data: bytes):
        """The CONNECT request: the session cookie when the context is
        established for the database user's principal."""
        parameters = _nested(data, 2, "established request")
        _expect(parameters, ESTABLISHED_REQUEST, "established request")
        if self.denied or self.acceptor is None or not self.acceptor.complete:
            raise ProtocolError("GSS CONNECT before the security context was established")
        if user != self.database_user:
            raise ProtocolError(f"GSS CONNECT names {user!r}, not the database user "
                                f"{self.database_user!r}")
        cookie = self.cookie
        if cookie is None:
            cookie = new_cookie(self.cookie_length)
        if cookie:
            self.cookies.grant(user, cookie)
        return [KERBEROS_5, _type(CONNECT_REPLY), cookie]
