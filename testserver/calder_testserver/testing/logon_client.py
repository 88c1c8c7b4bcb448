"""The suite's own client of the authenticate-and-connect exchange, with an
initiator of the SCRIPTED method, written from the exchange's rules: the
AUTHENTICATE requests while the initiator has a token, then one CONNECT
with the final token, the connect options and the client id.

    with Channel.tcp(port, timeout=2) as channel:
        channel.open()
        result = authenticate_and_connect(channel, Credentials(b"U", b"P"))
        result.outcome  # "connected" or "error" (the reply carries an ERROR part)

The real methods run through `initiator=method_initiators.Driver(...)`.
A failed exchange raises LogonError with a kind: "protocol-error" (a reply
without AUTHENTICATION and ERROR part), "protocol-error-authentication" (an
empty AUTHENTICATION part), "server-proof" (a CONNECT reply whose server
proof does not verify). Transport failures are the channel's ClientError.
"""

import os
from dataclasses import dataclass, field

from .. import scripted_method as scripted
from ..protocol import (ClientContextOption, MessageType, Option, Packet, Part, PartKind,
                        ProtocolError, RequestSegment, TypeCode, connect_options_part,
                        decode_reply, encode_request, options_part, session_context_part,
                        workload_replay_context_part)
from .connect_options_model import LIBRARY_VERSION, fill_connect_options

CLIENT_TYPE = b"ORVEX"
STATUS_TOKEN, STATUS_COMPLETE, STATUS_FAILED = 2, 3, 5


class LogonError(Exception):
    def __init__(self, kind: str, detail: str = ""):
        super().__init__(f"{kind}: {detail}" if detail else kind)
        self.kind = kind


@dataclass
class Credentials:
    user: bytes
    password: bytes


class ScriptedInitiator:
    """evaluate(None) gives the first token; evaluate(reply token) the next.
    Each gives (ok, token, status)."""

    def __init__(self, credentials: Credentials, nonce: bytes | None = None):
        self.credentials = credentials
        self.nonce = nonce or os.urandom(16)
        self.server_nonce = b""
        self.step = "authenticate"
        self.cookie: bytes | None = None
        self.logon_name: bytes | None = None

    def evaluate(self, data: bytes | None) -> tuple[bool, bytes, int]:
        user, password = self.credentials.user, self.credentials.password
        if data is None:
            return True, scripted.authenticate_token(user, self.nonce), STATUS_TOKEN
        try:
            values = scripted.read_server_token(data, self.step)
        except ProtocolError:
            return False, b"", STATUS_FAILED
        if self.step == "authenticate":
            self.server_nonce, remaining = values[0], values[1][0]
            if remaining:
                return True, scripted.authenticate_token(user, self.nonce), STATUS_TOKEN
            self.step = "connect"
            proof = scripted.client_proof(password, self.nonce, self.server_nonce)
            return True, scripted.connect_token(user, proof), STATUS_COMPLETE
        if values[0] != scripted.server_proof(password, self.nonce, self.server_nonce):
            return False, b"", STATUS_FAILED
        self.cookie = values[1] if len(values) > 1 else None
        self.logon_name = values[2] if len(values) > 2 else None
        return True, b"", STATUS_COMPLETE


@dataclass
class LogonResult:
    outcome: str  # "connected" or "error"
    reply: Packet
    initiator: ScriptedInitiator
    sent: list = field(default_factory=list)  # the request packets, decoded form


def client_context_part(application: bytes) -> Part:
    """The CLIENT CONTEXT part of an AUTHENTICATE request."""
    return options_part(PartKind.CLIENT_CONTEXT, [
        Option(ClientContextOption.CLIENT_VERSION, TypeCode.STRING, LIBRARY_VERSION),
        Option(ClientContextOption.CLIENT_TYPE, TypeCode.STRING, CLIENT_TYPE),
        Option(ClientContextOption.APPLICATION_NAME, TypeCode.STRING, application)])


def _authentication(part: Part | None) -> bytes:
    if part is None:
        raise LogonError("protocol-error", "no AUTHENTICATION part")
    if not part.data:
        raise LogonError("protocol-error-authentication", "empty AUTHENTICATION part")
    return part.data


def authenticate_and_connect(channel, credentials: Credentials,
                             properties: dict[str, str] | None = None,
                             application: bytes = b"Unknown",
                             application_user: bytes = b"Unknown",
                             workload_replay_context: bytes | None = None,
                             session_context=None, os_user: bytes = b"tester",
                             client_id: bytes = b"4711@localhost",
                             local_address: bytes = b"127.0.0.1",
                             initiator=None) -> LogonResult:
    """initiator: the SCRIPTED initiator of the credentials by default, or a
    method_initiators.Driver."""
    initiator = initiator or ScriptedInitiator(credentials)
    saved_session_id = 0
    sent = []

    def exchange(packet: Packet) -> Packet:
        sent.append(packet)
        channel.send(encode_request(packet))
        return decode_reply(channel.receive())

    ok, token, status = initiator.evaluate(None)
    while status == STATUS_TOKEN:
        parts = [client_context_part(application)]
        if workload_replay_context is not None:
            parts.append(workload_replay_context_part(workload_replay_context))
        parts.append(Part(PartKind.AUTHENTICATION, token, 1))
        reply = exchange(Packet([RequestSegment(MessageType.AUTHENTICATE, parts)],
                                saved_session_id, 0))
        saved_session_id = saved_session_id or reply.session_id
        segment = reply.segments[0]
        if segment.find(PartKind.ERROR) is not None:
            return LogonResult("error", reply, initiator, sent)
        ok, token, status = initiator.evaluate(
            _authentication(segment.find(PartKind.AUTHENTICATION)))
        if not ok:
            raise LogonError("initiator", getattr(initiator, "error", "")
                             or "the AUTHENTICATE reply was not accepted")
    parts = [] if session_context is None else [session_context_part(session_context)]
    options = fill_connect_options(properties or {}, application_user, os_user, local_address)
    parts += [Part(PartKind.CLIENT_CONTEXT), Part(PartKind.AUTHENTICATION, token, 1),
              connect_options_part(options), Part(PartKind.CLIENTID, client_id, 1)]
    reply = exchange(Packet([RequestSegment(MessageType.CONNECT, parts)], 0, 0))
    segment = reply.segments[0]
    auth = segment.find(PartKind.AUTHENTICATION)
    if auth is None and segment.find(PartKind.ERROR) is not None:
        return LogonResult("error", reply, initiator, sent)
    ok, _, _ = initiator.evaluate(_authentication(auth))
    if not ok:
        raise LogonError("server-proof", getattr(initiator, "error", "")
                         or "the CONNECT reply's server proof does not verify")
    return LogonResult("connected", reply, initiator, sent)
