"""The test server's side of the authenticate-and-connect exchange
(README.md, "The logon exchange"), with the SCRIPTED method
(scripted_method.py) and the fault switches a run is started with.

One Logon serves one connection: answer(request, first_reply) checks an
AUTHENTICATE or CONNECT request against the layout a client writes, records
what it received, and says what to send back (or to stall, or to close).
A request that breaks the layout gets an ERROR reply with the refusal code
9001; a wrong user name or client proof one with code 10.
"""

import json
import os
import re
import secrets
import threading
from dataclasses import dataclass, field

from . import scripted_method as scripted
from .commands import REFUSED_CODE
from .protocol import (ClientContextOption, ErrorEntry, MessageType, Option, Packet, Part,
                       PartKind, ProtocolError, ReplySegment, TypeCode, decode_connect_options,
                       decode_options, decode_session_context, decode_workload_replay_context,
                       encode_reply, error_segment, option_record, options_part)
from .protocol.connect_options import ROW_OF_ID
from .protocol.vocabulary import ConnectOption

AUTHENTICATION_FAILED = 10
FAULTS = ("no-auth-part", "empty-auth-part", "wrong-proof", "stall", "error", "close")
DEFAULT_SESSION_ID = 1001
DEFAULT_ERROR_TEXT = "authentication failed"
_CLIENT_ID = re.compile(rb"[0-9]+@.+", re.DOTALL)
_TYPE_NAMES = {"INT": TypeCode.INT, "BIGINT": TypeCode.BIGINT, "TINYINT": TypeCode.TINYINT,
               "BOOLEAN": TypeCode.BOOLEAN, "STRING": TypeCode.STRING,
               "BSTRING": TypeCode.BSTRING}


class Refused(Exception):
    """A request that breaks the logon layout; the text says how."""


def parse_fault(text: str) -> tuple[tuple[str, int], str]:
    """KIND[@STEP] -> ((step, round), kind); STEP is authenticate (round 1),
    authenticate:N or connect; wrong-proof defaults to connect."""
    kind, _, step = text.partition("@")
    if kind not in FAULTS:
        raise ValueError(f"unknown fault {kind!r}; one of {', '.join(FAULTS)}")
    step = step or ("connect" if kind == "wrong-proof" else "authenticate")
    name, _, number = step.partition(":")
    if name == "connect" and not number:
        key = ("connect", 0)
    elif name == "authenticate" and (not number or number.isdigit() and int(number) >= 1):
        key = ("authenticate", int(number or 1))
    else:
        raise ValueError(f"unknown step {step!r}; authenticate, authenticate:N or connect")
    if kind == "wrong-proof" and key[0] != "connect":
        raise ValueError("wrong-proof is a fault of the CONNECT reply")
    return key, kind


def parse_reply_option(text: str) -> Option:
    """ID:TYPE:VALUE -> an option of the server's CONNECTOPTIONS reply."""
    try:
        ident, type_name, value = text.split(":", 2)
        type_code = _TYPE_NAMES[type_name.upper()]
        option_id = int(ident, 0) if ident[:1].isdigit() else ConnectOption[ident]
    except (ValueError, KeyError):
        raise ValueError(f"--reply-option {text!r}: ID:TYPE:VALUE with TYPE one of "
                         f"{', '.join(_TYPE_NAMES)}") from None
    if type_code == TypeCode.BOOLEAN:
        parsed = {"true": True, "false": False}.get(value.lower())
        if parsed is None:
            raise ValueError(f"--reply-option {text!r}: a BOOLEAN is true or false")
    elif type_code in (TypeCode.STRING, TypeCode.BSTRING):
        parsed = value.encode("utf-8") if type_code == TypeCode.STRING else bytes.fromhex(value)
    else:
        parsed = int(value, 0)
    return Option(option_id, type_code, parsed)


def default_reply_options(connection: int) -> list[Option]:
    return [Option(ConnectOption.ConnectionID, TypeCode.INT, 200000 + connection),
            Option(ConnectOption.DataFormatVersion2, TypeCode.INT, 8),
            Option(ConnectOption.QueryTimeoutSupported, TypeCode.BOOLEAN, True),
            Option(ConnectOption.FullVersionString, TypeCode.STRING, b"calder test server")]


@dataclass
class LogonSettings:
    user: bytes | None = None  # None: no credentials file, every logon is denied
    password: bytes | None = None
    rounds: int = 1
    session_id: int = DEFAULT_SESSION_ID
    faults: dict = field(default_factory=dict)  # (step, round) -> kind
    error_code: int = AUTHENTICATION_FAILED
    error_text: str = DEFAULT_ERROR_TEXT
    cookie: bytes | None = None
    logon_name: bytes | None = None
    reply_options: list = field(default_factory=list)

    @classmethod
    def from_arguments(cls, args) -> "LogonSettings":
        settings = cls(rounds=args.auth_rounds, session_id=args.session_id,
                       error_code=args.error_code, error_text=args.error_text,
                       cookie=None if args.cookie is None else args.cookie.encode(),
                       logon_name=None if args.logon_name is None else args.logon_name.encode(),
                       reply_options=[parse_reply_option(o) for o in args.reply_option])
        for text in args.fault:
            key, kind = parse_fault(text)
            settings.faults[key] = kind
        if args.credentials_file:
            with open(args.credentials_file, encoding="utf-8") as source:
                credentials = json.load(source)
            settings.user = credentials["user"].encode("utf-8")
            settings.password = credentials["password"].encode("utf-8")
        return settings


class ReceivedFile:
    """Flat JSON objects, one a line, of what the logon exchange received
    (never a password, nonce or proof); created owner-only. Without a path
    it writes nothing."""

    def __init__(self, path: str | None):
        self._lock = threading.Lock()
        self._file = None
        if path:
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_NOFOLLOW, 0o600)
            if os.fstat(fd).st_uid != os.getuid():
                os.close(fd)
                raise OSError(f"{path} belongs to another user")
            os.fchmod(fd, 0o600)  # a file that was there already becomes owner-only too
            self._file = os.fdopen(fd, "a", encoding="utf-8")

    def __call__(self, record: str, **fields) -> None:
        if self._file is None:
            return
        with self._lock:
            self._file.write(json.dumps({"record": record, **fields}) + "\n")
            self._file.flush()


@dataclass
class Answer:
    action: str  # "reply", "stall" or "close"
    data: bytes = b""


def _text(value: bytes) -> str:
    return value.decode("utf-8", "backslashreplace")


def _kinds(segment) -> str:
    return ",".join(str(p.kind) for p in segment.parts)


def _expect_kinds(segment, expected: list[int], optional: set[int]) -> dict:
    """The parts by kind, when the segment holds exactly the expected kinds
    in order, each optional one at most once where it stands."""
    found = [p.kind for p in segment.parts]
    wanted = [int(k) for k in expected if k not in optional or k in found]
    if found != wanted:
        raise Refused(f"parts {found}, not {wanted}")
    return {p.kind: p for p in segment.parts}


def _single_argument(part: Part, name: str) -> bytes:
    if part.argument_count != 1:
        raise Refused(f"{name} part has {part.argument_count} arguments, not 1")
    return part.data


class Logon:
    """The logon state of one connection."""

    def __init__(self, settings: LogonSettings, connection: int, received: ReceivedFile):
        self.settings = settings
        self.connection = connection
        self.received = received
        self.round = 0  # AUTHENTICATE requests answered
        self.saved_session_id = 0  # the first non-zero session id sent
        self.client_nonce = self.server_nonce = b""
        self.connected = False

    def answer(self, request: Packet, first_reply: bool) -> Answer:
        segment = request.segments[0]
        step = "connect" if segment.message_type == MessageType.CONNECT else "authenticate"
        # the first reply of a connection passes the client's first-reply check
        sid, count = (0, 0) if first_reply else (self.settings.session_id, request.packet_count)
        try:
            token = (self._connect(request) if step == "connect"
                     else self._authenticate(request))
        except (Refused, ProtocolError) as error:
            self.received("refused", connection=self.connection,
                          message_type=segment.message_type, reason=str(error))
            text = f"test server refused the request: {error}"
            return self._reply(error_segment([ErrorEntry(REFUSED_CODE, text)]), sid, count)
        key = (step, 0 if step == "connect" else self.round)
        fault = self.settings.faults.get(key)
        if token is None and fault not in ("stall", "close", "error"):
            fault = None  # a denied logon is answered as such, whatever the fault
        outcome = fault or ("denied" if token is None else
                            "connected" if step == "connect" else "challenge")
        self.received("reply", connection=self.connection, step=step, round=key[1],
                      outcome=outcome, session_id=sid)
        if fault in ("stall", "close"):
            return Answer(fault)
        if fault == "error" or token is None:
            code, text = ((self.settings.error_code, self.settings.error_text) if fault
                          else (AUTHENTICATION_FAILED, DEFAULT_ERROR_TEXT))
            return self._reply(error_segment([ErrorEntry(code, text)]), sid, count)
        if step == "connect":
            self.connected = True
        auth = Part(PartKind.AUTHENTICATION, token, 1)
        if fault == "no-auth-part":
            auth = None
        elif fault == "empty-auth-part":
            auth = Part(PartKind.AUTHENTICATION, b"", 1)
        parts = [] if auth is None else [auth]
        if step == "connect":
            parts.append(options_part(PartKind.CONNECTOPTIONS, self._reply_options()))
        return self._reply(ReplySegment(0, parts), sid, count)

    def _reply(self, segment: ReplySegment, sid: int, count: int) -> Answer:
        if sid and not self.saved_session_id:
            self.saved_session_id = sid
        return Answer("reply", encode_reply(Packet([segment], sid, count)))

    def _reply_options(self) -> list[Option]:
        options = {o.id: o for o in default_reply_options(self.connection)}
        options.update({o.id: o for o in self.settings.reply_options})
        return list(options.values())

    def _check_header(self, request: Packet, session_id: int) -> None:
        if request.session_id != session_id or request.packet_count != 0:
            raise Refused(f"session id {request.session_id} and packet count "
                          f"{request.packet_count}, not {session_id} and 0")
        if len(request.segments) != 1:
            raise Refused(f"{len(request.segments)} segments, not 1")

    def _authenticate(self, request: Packet) -> bytes | None:
        """The AUTHENTICATE reply's token, None when the logon is denied."""
        self._check_header(request, self.saved_session_id)
        segment = request.segments[0]
        if self.connected or self.round >= self.settings.rounds:
            raise Refused(f"AUTHENTICATE request after the {self.settings.rounds} expected")
        parts = _expect_kinds(segment, [PartKind.CLIENT_CONTEXT, PartKind.WORKLOAD_REPLAY_CONTEXT,
                                        PartKind.AUTHENTICATION],
                              {PartKind.WORKLOAD_REPLAY_CONTEXT})
        context = decode_options(parts[PartKind.CLIENT_CONTEXT])
        expected = [(int(o), TypeCode.STRING) for o in ClientContextOption]
        if [(o.id, o.type) for o in context] != expected:
            raise Refused(f"CLIENT CONTEXT holds {[(o.id, o.type) for o in context]}, "
                          f"not {expected}")
        replay = parts.get(PartKind.WORKLOAD_REPLAY_CONTEXT)
        replay = None if replay is None else _text(decode_workload_replay_context(replay))
        user, nonce = scripted.read_client_token(
            _single_argument(parts[PartKind.AUTHENTICATION], "AUTHENTICATION"), "authenticate")
        self.round += 1
        self.received("authenticate", connection=self.connection, round=self.round,
                      session_id=request.session_id, packet_count=request.packet_count,
                      parts=_kinds(segment), client_version=_text(context[0].value),
                      client_type=_text(context[1].value), application=_text(context[2].value),
                      workload_replay_context=replay, user=_text(user),
                      method=scripted.METHOD.decode(), nonce_length=len(nonce))
        if self.settings.user is None or user != self.settings.user:
            return None
        self.client_nonce = nonce
        self.server_nonce = secrets.token_bytes(scripted.SERVER_NONCE_SIZE)
        return scripted.challenge_token(self.server_nonce, self.settings.rounds - self.round)

    def _connect(self, request: Packet) -> bytes | None:
        """The CONNECT reply's token, None when the logon is denied."""
        self._check_header(request, 0)
        segment = request.segments[0]
        if self.connected or self.round < self.settings.rounds:
            raise Refused(f"CONNECT after {self.round} of {self.settings.rounds} AUTHENTICATE "
                          "requests" + (" (already connected)" if self.connected else ""))
        parts = _expect_kinds(segment, [PartKind.SESSION_CONTEXT, PartKind.CLIENT_CONTEXT,
                                        PartKind.AUTHENTICATION, PartKind.CONNECTOPTIONS,
                                        PartKind.CLIENTID], {PartKind.SESSION_CONTEXT})
        context = parts[PartKind.CLIENT_CONTEXT]
        if context.argument_count or context.data:
            raise Refused("the CONNECT request's CLIENT CONTEXT part is not empty")
        session = parts.get(PartKind.SESSION_CONTEXT)
        session = None if session is None else decode_session_context(session)
        user, proof = scripted.read_client_token(
            _single_argument(parts[PartKind.AUTHENTICATION], "AUTHENTICATION"), "connect")
        options = decode_connect_options(parts[PartKind.CONNECTOPTIONS])
        client_id = _single_argument(parts[PartKind.CLIENTID], "CLIENTID")
        if not _CLIENT_ID.fullmatch(client_id):
            raise Refused(f"client id {client_id!r} is not PID@HOST")
        extra = {} if session is None else {
            "primary_connection_id": session.primary.site_volume_id,
            "primary_host": _text(session.primary.host), "primary_port": session.primary.port,
            "anchor_connection_id": session.anchor.site_volume_id,
            "anchor_host": _text(session.anchor.host), "anchor_port": session.anchor.port}
        self.received("connect", connection=self.connection, session_id=request.session_id,
                      packet_count=request.packet_count, parts=_kinds(segment),
                      client_id=_text(client_id), user=_text(user),
                      method=scripted.METHOD.decode(), options=len(options), **extra)
        for position, option in enumerate(options, start=1):
            self.received("connect-option", connection=self.connection, position=position,
                          row=ROW_OF_ID[option.id].number, **option_record(option))
        password = self.settings.password
        if (password is None or user != self.settings.user or not secrets.compare_digest(
                proof, scripted.client_proof(password, self.client_nonce, self.server_nonce))):
            return None
        answer = scripted.server_proof(password, self.client_nonce, self.server_nonce)
        if self.settings.faults.get(("connect", 0)) == "wrong-proof":
            answer = bytes([answer[0] ^ 0xFF]) + answer[1:]
        return scripted.final_token(answer, self.settings.cookie, self.settings.logon_name)
