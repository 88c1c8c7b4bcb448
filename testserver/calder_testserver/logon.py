"""The test server's side of the authenticate-and-connect exchange
(README.md, "The logon exchange"), with the SCRIPTED method
(scripted_method.py) and the fault switches a run is started with.

One Logon serves one connection: answer(request, first_reply) checks an
AUTHENTICATE or CONNECT request against the layout a client writes, records
what it received, and says what to send back (or to stall, to close, or to
send skipped packets in place of the reply).
A request that breaks the layout gets an ERROR reply with the refusal code
9001; a wrong user name or client proof one with code 10.
"""

import json
import os
import re
import secrets
import threading
from dataclasses import dataclass, field

from . import gss_logon, logon_methods
from . import scripted_method as scripted
from .auth_tokens import DEFAULT_FORM, TokenForm, decode_token, encode_token
from .commands import REFUSED_CODE, skipped_packet
from .protocol import (ClientContextOption, ErrorEntry, MessageType, Option, Packet, Part,
                       PartKind, ProtocolError, ReplySegment, TypeCode, decode_connect_options,
                       decode_options, decode_session_context, decode_workload_replay_context,
                       encode_reply, error_segment, option_record, option_value,
                       options_part)
from .protocol.connect_options import ROW_OF_ID
from .protocol.vocabulary import ConnectOption
from .token_faults import TOKEN_FAULTS, faulty_token
from .topology import SystemTopology
from .user_store import UserStore

AUTHENTICATION_FAILED = 10
FAULTS = ("no-auth-part", "empty-auth-part", "wrong-proof", "stall", "error", "close", "skip")
DEFAULT_SESSION_ID = 1001
DEFAULT_ERROR_TEXT = "authentication failed"
_CLIENT_ID = re.compile(rb"[0-9]+@.+", re.DOTALL)
_TYPE_NAMES = {"INT": TypeCode.INT, "BIGINT": TypeCode.BIGINT, "TINYINT": TypeCode.TINYINT,
               "BOOLEAN": TypeCode.BOOLEAN, "STRING": TypeCode.STRING,
               "BSTRING": TypeCode.BSTRING}


def parse_token_fault(text: str) -> tuple[str, str]:
    """KIND[@STEP] -> (step, kind), STEP authenticate (default) or connect."""
    kind, _, step = text.partition("@")
    if kind not in TOKEN_FAULTS:
        raise ValueError(f"unknown token fault {kind!r}; one of {', '.join(TOKEN_FAULTS)}")
    if step not in ("", "authenticate", "connect"):
        raise ValueError(f"token fault step {step!r}: authenticate or connect")
    return step or "authenticate", kind


def named_reply_options(args) -> list[Option]:
    """The CONNECT reply options the named switches ask for (README.md)."""
    options = []
    if args.data_format_version is not None:
        options.append(Option(ConnectOption.DataFormatVersion2, TypeCode.INT,
                              args.data_format_version))
    if args.server_version is not None:
        options.append(Option(ConnectOption.FullVersionString, TypeCode.STRING,
                              args.server_version.encode("utf-8")))
    if args.database_name is not None:
        options.append(Option(ConnectOption.DatabaseName, TypeCode.STRING,
                              args.database_name.encode("utf-8")))
    if args.compression:
        options.append(Option(ConnectOption.CompressionLevelAndFlags, TypeCode.INT, 0x300))
    flags = args.flag_set
    if args.idle_ping is not None:
        flags = (flags or 0) | 0x400 | (0x800 if args.idle_ping_during_request else 0)
        options.append(Option(ConnectOption.QUILMPingTime, TypeCode.INT, args.idle_ping))
    if flags is not None:
        options.append(Option(ConnectOption.FlagSet1, TypeCode.INT, flags))
    for text in args.capability:
        name, _, value = text.partition("=")
        if value.lower() not in ("", "true", "false"):
            raise ValueError(f"--capability {text!r}: NAME, NAME=true or NAME=false")
        try:
            option_id = ConnectOption[name]
        except KeyError:
            raise ValueError(f"--capability {text!r}: no connect option {name}") from None
        options.append(Option(option_id, TypeCode.BOOLEAN, value.lower() != "false"))
    return options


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
    # the real logon methods: the user database, the methods in the order
    # the server prefers them, what they share, and the reply token's form
    store: UserStore | None = None
    methods: tuple = logon_methods.METHOD_ORDER
    chosen_method: str | None = None  # answered whether offered or not
    method_context: logon_methods.MethodContext = field(
        default_factory=lambda: logon_methods.MethodContext(None))
    token_form: TokenForm = DEFAULT_FORM
    token_faults: dict = field(default_factory=dict)  # step -> kind
    first_session_id: int = 0
    first_packet_count: int = 0
    topology: SystemTopology | None = None  # a member's, sent in its CONNECT reply

    @classmethod
    def from_arguments(cls, args) -> "LogonSettings":
        settings = cls(rounds=args.auth_rounds, session_id=args.session_id,
                       error_code=args.error_code, error_text=args.error_text,
                       cookie=None if args.cookie is None else args.cookie.encode(),
                       logon_name=None if args.logon_name is None else args.logon_name.encode(),
                       reply_options=named_reply_options(args) + [
                           parse_reply_option(o) for o in args.reply_option],
                       token_form=TokenForm.parse(args.token_form),
                       first_session_id=args.first_reply_session_id,
                       first_packet_count=args.first_reply_packet_count)
        for text in args.fault:
            key, kind = parse_fault(text)
            settings.faults[key] = kind
        if args.credentials_file:
            with open(args.credentials_file, encoding="utf-8") as source:
                credentials = json.load(source)
            settings.user = credentials["user"].encode("utf-8")
            settings.password = credentials["password"].encode("utf-8")
        settings._take_real_method_arguments(args)
        return settings

    def _take_real_method_arguments(self, args) -> None:
        """The switches of the real logon methods (after the fault switches,
        since wrong-proof acts on them too)."""
        if args.methods:
            chosen = tuple(args.methods.split(","))
            unknown = [m for m in chosen if m not in logon_methods.METHOD_ORDER]
            if unknown:
                raise ValueError(f"--methods: unknown {', '.join(unknown)}; of "
                                 f"{', '.join(logon_methods.METHOD_ORDER)}")
            self.methods = chosen
        if args.choose_method is not None:
            if args.choose_method not in logon_methods.CHOSEN_UNOFFERED:
                raise ValueError(f"--choose-method {args.choose_method!r}: one of "
                                 f"{', '.join(logon_methods.CHOSEN_UNOFFERED)}")
            self.chosen_method = args.choose_method
        for text in args.token_fault:
            step, kind = parse_token_fault(text)
            self.token_faults[step] = kind
        if args.user_db:
            self.store = UserStore.open(args.user_db)
        if args.ldap_fault is not None and args.ldap_fault not in logon_methods.LDAP_FAULTS:
            raise ValueError(f"--ldap-fault {args.ldap_fault!r}: one of "
                             f"{', '.join(logon_methods.LDAP_FAULTS)}")
        self.method_context = logon_methods.MethodContext(
            self.store, ldap_key=logon_methods.LdapKey(args.ldap_key),
            faults=logon_methods.MethodFaults(
                salt_length=args.salt_length, iterations=args.send_iterations,
                wrong_server_proof=self.faults.get(("connect", 0)) == "wrong-proof",
                ldap=args.ldap_fault),
            cookie=self.cookie, cookie_length=args.cookie_length,
            gss=gss_logon.settings_from(args))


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
    action: str  # "reply", "stall", "close" or "skip" (data: the packet sent again and again)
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
        self.user: str | None = None  # the user logged on, once connected
        self._connecting: str | None = None  # the user the CONNECT request names
        self.method = None  # the real method the server chose, None for SCRIPTED

    def answer(self, request: Packet, first_reply: bool) -> Answer:
        segment = request.segments[0]
        step = "connect" if segment.message_type == MessageType.CONNECT else "authenticate"
        # the first reply of a connection passes the client's first-reply check
        sid, count = ((self.settings.first_session_id, self.settings.first_packet_count)
                      if first_reply else (self.settings.session_id, request.packet_count))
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
        if token is None and fault not in ("stall", "close", "error", "skip"):
            fault = None  # a denied logon is answered as such, whatever the fault
        outcome = fault or ("denied" if token is None else
                            "connected" if step == "connect" else "challenge")
        self.received("reply", connection=self.connection, step=step, round=key[1],
                      outcome=outcome, session_id=sid)
        if fault in ("stall", "close"):
            return Answer(fault)
        if fault == "skip":
            return Answer(fault, skipped_packet(sid, count, 0))
        if fault == "error" or token is None:
            code, text = ((self.settings.error_code, self.settings.error_text) if fault
                          else (AUTHENTICATION_FAILED, DEFAULT_ERROR_TEXT))
            return self._reply(error_segment([ErrorEntry(code, text)]), sid, count)
        if step == "connect":
            self.connected = True
            self.user = self._connecting
        if self.method is not None:
            token = self._method_token(step, token)
        auth = Part(PartKind.AUTHENTICATION, token, 1)
        if fault == "no-auth-part":
            auth = None
        elif fault == "empty-auth-part":
            auth = Part(PartKind.AUTHENTICATION, b"", 1)
        parts = [] if auth is None else [auth]
        if step == "connect":
            parts.append(options_part(PartKind.CONNECTOPTIONS, self._reply_options()))
            if self.settings.topology is not None:
                parts.append(self.settings.topology.part())
        return self._reply(ReplySegment(0, parts), sid, count)

    def _method_token(self, step: str, data) -> bytes:
        """The reply token of the real method: its name and its data, in the
        token form asked for, or broken as a token fault asks."""
        parameters = [self.method.name.encode("ascii"), data]
        kind = self.settings.token_faults.get(step)
        if kind is not None:
            return faulty_token(kind, parameters, self.settings.token_form)
        return encode_token(parameters, self.settings.token_form)

    def _reply(self, segment: ReplySegment, sid: int, count: int) -> Answer:
        if sid and not self.saved_session_id:
            self.saved_session_id = sid
        return Answer("reply", encode_reply(Packet([segment], sid, count)))

    def client_side_encryption_version(self):
        """Option 48 of the CONNECT reply sent; 0 before it, or without it."""
        return self.reply_option(ConnectOption.ClientSideColumnEncryptionVersion, 0)

    def reply_option(self, option_id: int, default):
        """An option of the CONNECT reply sent; the default before it, or without it."""
        if not self.connected:
            return default
        return option_value(self._reply_options(), option_id, default)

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
        continues = self.method is not None and getattr(self.method, "continues", bool)()
        if self.connected or (self.round >= self.settings.rounds and not continues):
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
        data = _single_argument(parts[PartKind.AUTHENTICATION], "AUTHENTICATION")
        record = {"connection": self.connection, "session_id": request.session_id,
                  "packet_count": request.packet_count, "parts": _kinds(segment),
                  "client_version": _text(context[0].value),
                  "client_type": _text(context[1].value),
                  "application": _text(context[2].value), "workload_replay_context": replay}
        parameters = decode_token(data)
        if continues:
            return self._authenticate_next(parameters, record)
        if len(parameters) < 2 or parameters[1] != scripted.METHOD:
            return self._authenticate_real(parameters, record)
        user, nonce = scripted.read_client_token(data, "authenticate")
        self.round += 1
        self.received("authenticate", round=self.round, **record, user=_text(user),
                      method=scripted.METHOD.decode(), nonce_length=len(nonce))
        if self.settings.user is None or user != self.settings.user:
            return None
        self.client_nonce = nonce
        self.server_nonce = secrets.token_bytes(scripted.SERVER_NONCE_SIZE)
        return scripted.challenge_token(self.server_nonce, self.settings.rounds - self.round)

    def _authenticate_real(self, parameters: list[bytes], record: dict):
        """The chosen method's reply data; None when the logon is denied."""
        user, pairs = parameters[0], parameters[1:]
        if not pairs or len(pairs) % 2:
            raise Refused(f"first token is not [user, method, data, ...] ({len(parameters)} "
                          "parameters)")
        offered = {}
        for name, data in zip(pairs[::2], pairs[1::2]):
            text = name.decode("ascii", "backslashreplace")
            if text in offered:
                raise Refused(f"the method {text} is offered twice")
            offered[text] = data
        self.round = self.settings.rounds  # a real method takes one AUTHENTICATE round
        context = self.settings.method_context
        chosen = self.settings.chosen_method
        if chosen is not None:
            # a server that chooses for itself: the method's challenge to
            # the client's offer, or to one it makes up
            self.method = logon_methods.make_method(chosen, context)
            data = offered.get(chosen)
            if data is None:
                data = logon_methods.made_up_offer(chosen)
        else:
            candidates = (logon_methods.make_method(n, context) for n in self.settings.methods
                          if n in offered)
            self.method = next((m for m in candidates if m.available(user)), None)
            data = None if self.method is None else offered[self.method.name]
        self.received("authenticate", round=1, **record, user=_text(user),
                      offered=",".join(offered),
                      method=None if self.method is None else self.method.name)
        if self.method is None:
            return None
        return self.method.challenge(user, data)

    def _authenticate_next(self, parameters: list[bytes], record: dict):
        """A later AUTHENTICATE round of a method that takes several
        (GSS): [user, method name, data] answered by the method's step."""
        name = self.method.name.encode("ascii")
        if len(parameters) != 3 or parameters[1] != name:
            raise Refused(f"AUTHENTICATE token is not [user, {self.method.name}, data] "
                          f"({len(parameters)} parameters)")
        self.received("authenticate", round=2, **record, user=_text(parameters[0]),
                      method=self.method.name)
        return self.method.step(parameters[0], parameters[2])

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
        data = _single_argument(parts[PartKind.AUTHENTICATION], "AUTHENTICATION")
        if self.method is None:
            user, proof = scripted.read_client_token(data, "connect")
            method_name = scripted.METHOD.decode()
        else:
            user, method_name, proof = self._read_final_token(data)
        self._connecting = _text(user)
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
                      method=method_name, options=len(options), **extra)
        for position, option in enumerate(options, start=1):
            self.received("connect-option", connection=self.connection, position=position,
                          row=ROW_OF_ID[option.id].number, **option_record(option))
        if self.method is not None:
            return self.method.finish(user, proof)
        password = self.settings.password
        if (password is None or user != self.settings.user or not secrets.compare_digest(
                proof, scripted.client_proof(password, self.client_nonce, self.server_nonce))):
            return None
        answer = scripted.server_proof(password, self.client_nonce, self.server_nonce)
        if self.settings.faults.get(("connect", 0)) == "wrong-proof":
            answer = bytes([answer[0] ^ 0xFF]) + answer[1:]
        return scripted.final_token(answer, self.settings.cookie, self.settings.logon_name)

    def _read_final_token(self, data: bytes) -> tuple[bytes, str, bytes]:
        """(user, method name, data) of a real method's CONNECT token."""
        parameters = decode_token(data)
        name = self.method.name.encode("ascii")
        if len(parameters) != 3 or parameters[1] != name:
            raise Refused(f"CONNECT token is not [user, {self.method.name}, data] "
                          f"({len(parameters)} parameters)")
        return parameters[0], self.method.name, parameters[2]
