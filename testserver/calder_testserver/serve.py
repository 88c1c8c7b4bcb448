"""The test server on a loopback TCP port (README.md: "The test server").

    python3 -m calder_testserver.serve --port-file DIR/port [--lifetime 120] ...

Each connection runs the initialization exchange, then answers request
packets through the packet codec as commands.py says, and the logon
dialogue's AUTHENTICATE and CONNECT requests as logon.py says. Session is the
connection's handler; it works on any connected stream socket, so the
WebSocket fault peer runs it in-process over a socket pair.
"""

import argparse
import contextlib
import dataclasses
import select
import socket
import sqlite3
import struct
import sys
import tempfile
import threading
import time
import traceback

from . import (cancellation, commands, compression, db_connect_info, logon, logon_methods,
               repository, result_faults, session_commands, tls_listener, token_faults)
from .auth_tokens import COUNT_ORDERS, LENGTH_FORMS
from .commands import CommandError, Plan
from .protocol import MessageType, PartKind, ProtocolError, catalogue, decode_request
from .serving import EventLog, common_arguments, recv_exactly, run_server
from .session_commands import Armed, RequestFault
from .session_requests import FETCH_TYPES, SessionRequests, SessionSettings
from .repository import fixtures as repository_fixtures
from .sql_session import SharedDatabase
from .sql_text import SERVER_FAULT, SqlError
from .system_views import SystemFacts

INITIALIZATION_REQUEST = bytes.fromhex("FFFFFFFF04001404000100010101")
DEFAULT_INITIALIZATION_REPLY = bytes.fromhex("0414000401000000")
DEFAULT_MAX_REQUEST = 1 << 28


def server_arguments(parser: argparse.ArgumentParser) -> argparse.ArgumentParser:
    parser.add_argument("--init-reply", type=bytes.fromhex,
                        default=DEFAULT_INITIALIZATION_REPLY,
                        help="initialization reply bytes in hex (default %(default)s)")
    parser.add_argument("--init-then", choices=("serve", "close", "stall"), default="serve",
                        help="what follows the initialization reply")
    parser.add_argument("--plain-replies", action="store_true",
                        help="send generated replies uncompressed unless a command says")
    parser.add_argument("--max-request", type=int, default=DEFAULT_MAX_REQUEST,
                        help="largest request packet accepted, in bytes")
    session = parser.add_argument_group("session state")
    session.add_argument("--request-fault", action="append", default=[], metavar="KIND[:M]@N",
                         help=f"one of {', '.join(session_commands.REQUEST_FAULTS)} for the "
                         "session's N-th request (logon requests not counted)")
    session.add_argument("--fetch-fault", action="append", default=[], metavar="KIND[:M]@N",
                         help="a request fault, or one of "
                         f"{', '.join(result_faults.FETCH_SHAPES)} (with its value), for the "
                         "session's N-th FETCH request")
    session.add_argument("--session-variable", action="append", default=[],
                         metavar="NAME[=VALUE]",
                         help="reported set (or, without =, unset) in the session's first reply")
    session.add_argument("--sql-directory", metavar="DIR",
                         help="keep the SQL database file of the sessions in this directory, "
                         "where a server started again on it finds what was committed (default: "
                         "a private temporary directory removed at the end)")
    session.add_argument("--default-schema", default="CALDER",
                         help="the current schema a session starts with")
    session.add_argument("--no-isolation-flag", action="store_true",
                         help="SET TRANSACTION ISOLATION LEVEL replies without the new level")
    session.add_argument("--reconnect-wait-timeout", type=int, metavar="SECONDS",
                         help="STATEMENT CONTEXT option 6 in every session reply")
    session.add_argument("--workload-replay", action="store_true",
                         help="WORKLOAD REPLAY CONTEXT parts in statement and FETCH replies")
    session.add_argument("--repository-api-version", type=_api_version,
                         default=repository_fixtures.API_VERSION, metavar="N|none",
                         help="the M_FEATURES row of the repository API (default %(default)s; "
                         "none: no row)")
    session.add_argument("--repository-db", metavar="PATH",
                         help="keep the repository in this SQLite file (made and seeded when "
                         "new) instead of in memory")
    session.add_argument("--repository-fault", action="append", default=[], metavar="KIND[:M]@N",
                         help="close (no reply, the request not carried out), cut:M (carried "
                         "out, the reply cut after M bytes, then closed) or short:M (carried "
                         "out, the framed message cut to its first M bytes and sent as the "
                         "whole value, the connection kept) for the server's N-th call of the "
                         "repository procedure (all sessions' calls counted)")
    return parser


def _api_version(text: str) -> int | None:
    return None if text == "none" else int(text)


def session_settings(args: argparse.Namespace, database: str | None) -> SessionSettings:
    """The session switches; ValueError for a bad one."""
    facts = SystemFacts(args.repository_api_version,
                        getattr(args, "database_name", None) or repository_fixtures.DATABASE_NAME)
    return SessionSettings(database, args.default_schema, not args.no_isolation_flag,
                           [session_commands.parse_variable(v) for v in args.session_variable],
                           args.reconnect_wait_timeout, args.workload_replay, facts)


@contextlib.contextmanager
def session_state(args: argparse.Namespace, parser: argparse.ArgumentParser):
    """The process's SQL database, which all its sessions share, in a private
    directory removed at the end (or in --sql-directory, where it stays); the
    session switches parsed into args (request_faults, session_settings). A
    bad switch is a usage error."""
    kept = getattr(args, "sql_directory", None)
    with (contextlib.nullcontext(kept) if kept
          else tempfile.TemporaryDirectory(prefix="calder-sql-") as directory,
          SharedDatabase.create(directory) as database):
        try:
            args.request_faults = request_faults(args.request_fault)
            args.fetch_faults = request_faults(args.fetch_fault, session_commands.parse_fetch_fault)
            args.session_settings = session_settings(args, database.path)
            if getattr(args, "repository_db", None):
                repository.use_file(args.repository_db)
            repository.use_faults(repository_faults(getattr(args, "repository_fault", [])))
        except ValueError as error:
            parser.error(f"session options: {error}")
        yield


def repository_faults(texts: list[str]) -> dict:
    """Call number -> the fault of --repository-fault; ValueError for
    another kind, a bad text or a number given twice. short:M is read as
    cut:M is, and keeps its own kind."""
    shortened = {text: text.startswith("short:") for text in texts}
    faults = request_faults(["cut" + t[len("short"):] if shortened[t] else t for t in texts])
    for number, text in zip(faults, texts):
        if shortened[text]:
            faults[number] = dataclasses.replace(faults[number], kind="short")
    for fault in faults.values():
        if fault.kind not in ("close", "cut", "short"):
            raise ValueError(f"repository fault {fault.kind!r}: close, cut:M or short:M")
    return faults


def request_faults(texts: list[str], parse=session_commands.parse_request_fault) -> dict:
    """Request number -> its fault; ValueError for a bad text or a number
    given twice."""
    faults = {}
    for text in texts:
        number, fault = parse(text)
        if number in faults:
            raise ValueError(f"fault {text!r}: request {number} has one already")
        faults[number] = fault
    return faults


def logon_arguments(parser: argparse.ArgumentParser) -> argparse.ArgumentParser:
    """The options of the authenticate-and-connect exchange (README.md)."""
    group = parser.add_argument_group("logon exchange")
    group.add_argument("--credentials-file",
                       help="JSON object with user and password the SCRIPTED logon accepts")
    group.add_argument("--auth-rounds", type=int, default=1, choices=range(1, 256),
                       metavar="N", help="AUTHENTICATE requests before the CONNECT")
    group.add_argument("--session-id", type=int, default=logon.DEFAULT_SESSION_ID,
                       help="session id of the logon replies after the first")
    group.add_argument("--fault", action="append", default=[], metavar="KIND[@STEP]",
                       help=f"one of {', '.join(logon.FAULTS)}; STEP authenticate, "
                       "authenticate:N or connect")
    group.add_argument("--error-code", type=int, default=logon.AUTHENTICATION_FAILED,
                       help="code of the ERROR reply of the error fault")
    group.add_argument("--error-text", default=logon.DEFAULT_ERROR_TEXT,
                       help="text of the ERROR reply of the error fault")
    group.add_argument("--cookie", help="session cookie text sent in the CONNECT reply")
    group.add_argument("--logon-name", help="logon name sent in the CONNECT reply")
    group.add_argument("--reply-option", action="append", default=[], metavar="ID:TYPE:VALUE",
                       help="an option of the CONNECT reply's CONNECTOPTIONS part")
    group.add_argument("--received-file",
                       help="append what the logon exchange received, one JSON object a line")
    group.add_argument("--first-reply-session-id", type=int, default=0, metavar="N",
                       help="session id of the connection's first logon reply (default 0)")
    group.add_argument("--first-reply-packet-count", type=int, default=0, metavar="N",
                       help="packet count of the connection's first logon reply (default 0)")
    real = parser.add_argument_group("real logon methods")
    real.add_argument("--user-db", help="the SQLite user database (calder_testserver.users)")
    real.add_argument("--methods", metavar="M1,M2,...",
                      help="the methods the server takes, in the order it prefers them "
                      f"(default {','.join(logon_methods.METHOD_ORDER)})")
    real.add_argument("--choose-method", metavar="NAME",
                      help="answer with this method whether or not the client offered it, one "
                      f"of {', '.join(logon_methods.CHOSEN_UNOFFERED)}")
    real.add_argument("--ldap-key", metavar="PEM",
                      help="the server's RSA private key; generated there when missing")
    real.add_argument("--ldap-fault", metavar="KIND",
                      help=f"one of {', '.join(logon_methods.LDAP_FAULTS)}")
    real.add_argument("--salt-length", type=int, metavar="N",
                      help="send the SCRAM salt cut or lengthened to N bytes")
    real.add_argument("--send-iterations", type=int, metavar="N",
                      help="send this iteration count instead of the stored one")
    real.add_argument("--cookie-length", type=int, default=logon_methods.COOKIE_SIZE,
                      metavar="N", help="length of the cookie a ticket logon grants")
    real.add_argument("--token-form", default="short", metavar="LENGTH[/COUNT]",
                      help=f"how reply tokens are written: LENGTH one of "
                      f"{', '.join(LENGTH_FORMS)}, COUNT one of {', '.join(COUNT_ORDERS)}")
    real.add_argument("--token-fault", action="append", default=[], metavar="KIND[@STEP]",
                      help=f"one of {', '.join(token_faults.TOKEN_FAULTS)}; STEP "
                      "authenticate (default) or connect")
    logon.gss_logon.add_arguments(real)
    reply = parser.add_argument_group("CONNECT reply options")
    reply.add_argument("--data-format-version", type=int, metavar="N")
    reply.add_argument("--server-version", metavar="TEXT")
    reply.add_argument("--database-name", metavar="TEXT")
    reply.add_argument("--compression", action="store_true",
                       help="CompressionLevelAndFlags 0x300: compression accepted")
    reply.add_argument("--idle-ping", type=int, metavar="N",
                       help="FlagSet1 bit 0x400 and QUILMPingTime N")
    reply.add_argument("--idle-ping-during-request", action="store_true",
                       help="with --idle-ping: FlagSet1 bit 0x800 too")
    reply.add_argument("--flag-set", type=lambda t: int(t, 0), metavar="BITS",
                       help="FlagSet1 (further bits ORed in by --idle-ping)")
    reply.add_argument("--capability", action="append", default=[], metavar="NAME[=false]",
                       help="a BOOLEAN connect option by name, true unless =false")
    info = parser.add_argument_group("DBCONNECTINFO")
    info.add_argument("--database", action="append", default=[], metavar="NAME[=HOST:PORT]",
                      help="a database served here, or elsewhere")
    info.add_argument("--dbconnectinfo-fault", choices=db_connect_info.FAULTS)
    return parser


class Closed(Exception):
    """The connection ends here (the client closed, or a command closes it)."""


class Session:
    """One connection of the test server."""

    def __init__(self, sock: socket.socket, number: int, args: argparse.Namespace,
                 stopped: threading.Event, log: EventLog, logon_setup=None):
        self.sock = sock
        self.number = number
        self.args = args
        self.stopped = stopped
        self.log = log
        self.replies = 0  # replies sent on this connection
        self.databases = getattr(args, "databases", [])
        self.requests = 0  # requests of the session, logon requests not counted
        self.faults = getattr(args, "request_faults", None) or {}
        self.fetches = 0  # FETCH requests of the session
        self.fetch_faults = getattr(args, "fetch_faults", None) or {}
        self.armed = Armed()  # what the next request gets
        self.fault = None  # the fault of the request being answered
        # (settings, received file) of the logon exchange, None without one
        self.logon = None if logon_setup is None else logon.Logon(logon_setup[0], number,
                                                                   logon_setup[1])
        # a member of a system: the topology it sends
        topology = None if self.logon is None else self.logon.settings.topology
        self.session = SessionRequests(getattr(args, "session_settings", None)
                                       or SessionSettings(), log, number, topology,
                                       self._encryption_version, self._reply_option,
                                       cancellation.SocketPeer(sock),
                                       lambda: None if self.logon is None else self.logon.user)

    def _encryption_version(self):
        return 0 if self.logon is None else self.logon.client_side_encryption_version()

    def _reply_option(self, option_id: int, default):
        return default if self.logon is None else self.logon.reply_option(option_id, default)

    def run(self) -> None:
        try:
            if not self._initialize():
                return
            while not self.stopped.is_set():
                self._answer(*self._read_request())
        except Closed:
            pass
        finally:
            self.session.close()  # what the session left uncommitted is rolled back

    # ------------------------------------------------------------ reading

    def _receive(self, n: int, what: str) -> bytes:
        data = recv_exactly(self.sock, n)
        if len(data) < n:
            if data:
                self.log("truncated", connection=self.number, what=what, expected=n,
                         received=len(data))
            raise Closed
        return data

    def _initialize(self) -> bool:
        request = self._receive(len(INITIALIZATION_REQUEST), "initialization request")
        if request != INITIALIZATION_REQUEST:
            self.log("init-mismatch", connection=self.number, received=request.hex())
            return False
        self.log("init", connection=self.number)
        self.sock.sendall(self.args.init_reply)
        if self.args.init_then == "close":
            return False
        if self.args.init_then == "stall":
            self._stall(None)
            return False
        return True

    def _read_request(self) -> tuple[bytes, int, bytes]:
        """The uncompressed request, its length on the wire, and its 56 header
        bytes as they came (compressed or not). A broken compressed request
        is answered here."""
        while True:
            header = self._receive(32, "request header")
            wire = compression.wire_length(header)
            if wire > self.args.max_request:
                self.log("too-large", connection=self.number, wire=wire)
                raise Closed
            packet = header + self._receive(wire - 32, "request body")
            if not compression.is_compressed(header):
                return packet, wire, packet[:56]
            try:
                return compression.decompress(packet), wire, packet[:56]
            except compression.CompressionError as error:
                self._refuse(packet, f"compressed request: {error}")

    # ------------------------------------------------------------ answering

    def _refuse(self, packet: bytes, reason: str) -> None:
        self.log("refused", connection=self.number, reason=reason)
        session_id, packet_count = struct.unpack_from("<qi", packet)
        self._send(commands.refusal_reply(reason, session_id, packet_count), Plan("REPORT"))

    def _answer(self, packet: bytes, wire: int, wire_header: bytes) -> None:
        session_id, packet_count = struct.unpack_from("<qi", packet)
        compressed = compression.is_compressed(wire_header)
        self.log("request", connection=self.number, wire=wire, compressed=compressed,
                 length=len(packet), header=packet[:56].hex(), wire_header=wire_header.hex())
        try:
            request = decode_request(packet)
        except ProtocolError as error:
            self._refuse(packet, str(error))
            return
        first = request.segments[0] if request.segments else None
        message_type = first.message_type if first else 0
        self.fault = None
        if self.logon is not None and message_type in (MessageType.AUTHENTICATE,
                                                       MessageType.CONNECT):
            self._answer_logon(request)
            return
        armed = self._take_armed(session_id, packet_count, message_type)
        if first is not None and self._answer_session(request, packet, armed):
            return
        if message_type == MessageType.DB_CONNECT_INFO:
            self._answer_db_connect_info(request, packet, armed)
            return
        command = first.find(PartKind.COMMAND) if first else None
        text = None
        if message_type == MessageType.PING:
            text = "PING"
        elif message_type == MessageType.EXECUTEDIRECT and command is not None:
            text = command.data.decode("ascii", "replace")
        self.log("command", connection=self.number, type=message_type, command=text)
        try:
            plan = commands.parse("REPORT" if text is None else text)
        except CommandError as error:
            self._refuse(packet, str(error))
            return
        sid = session_id if plan.session_id is None else plan.session_id
        count = packet_count if plan.packet_count is None else plan.packet_count
        if plan.kind == "CLOSE":
            raise Closed
        if plan.kind == "STALL":
            self._stall(plan.stall_ms)
            raise Closed
        # a reply too large to build is made as far as it is cut, and not compressed
        header_only = plan.kind == "SIZE" and plan.size > commands.LARGEST_BUILT
        # an armed topology change goes with PING and REPORT replies; SIZE
        # replies (of an exact size) and catalogue replies (as they stand) lack it
        if plan.kind == "PING":
            # a member of a system refreshes the client's topology with every ping
            topology = self.session.topology
            reply = commands.empty_reply(sid, count, parts=() if topology is None
                                         else (topology.part(armed.topology),))
        elif plan.kind == "SIZE":
            reply = commands.sized_reply(plan.size, plan.fill, sid, count,
                                         plan.cut if header_only else None)
        elif plan.kind == "REPLY":
            reply = commands.with_header(catalogue()[plan.reply_name], plan)
        else:
            reply = commands.report_reply(
                commands.report(wire, compressed, packet, message_type, len(request.segments)),
                sid, count, self.session.topology_parts(armed))
        # generated replies follow the sender's rule; catalogue replies go as
        # they stand unless the command asks for compression
        default = ("PLAIN" if self.args.plain_replies or plan.kind == "REPLY" or header_only
                   else "AUTO")
        skipped = b"".join(commands.skipped_packet(sid, count, plan.skip_body)
                           for _ in range(plan.skip))
        self._send(skipped + commands.compressed_as_asked(reply, plan, default), plan)

    def _take_armed(self, session_id: int, packet_count: int, message_type: int) -> Armed:
        """Counts the request; what a switch or ARM chose for it (a fault of
        --request-fault before one of --fetch-fault before an armed one). A
        request that is to be closed, stalled or skipped ends the connection
        here (skipped packets carry the request's session id and packet
        count)."""
        self.requests += 1
        armed, self.armed = self.armed, Armed()
        fetch_fault = None
        if message_type in FETCH_TYPES:
            self.fetches += 1
            fetch_fault = self.fetch_faults.get(self.fetches)
            if fetch_fault is not None and not isinstance(fetch_fault, RequestFault):
                armed.result, fetch_fault = fetch_fault, None
        self.fault = self.faults.get(self.requests) or fetch_fault or armed.fault
        if self.fault is not None:
            self.log("request-fault", connection=self.number, request=self.requests,
                     kind=self.fault.kind)
        if self.fault is not None and self.fault.kind == "close":
            raise Closed
        if self.fault is not None and self.fault.kind == "stall":
            self._stall(None)
            raise Closed
        if self.fault is not None and self.fault.kind == "skip":
            self._skip(commands.skipped_packet(session_id, packet_count, 0),
                       session_commands.SKIP_INTERVAL if self.fault.interval_ms is None
                       else self.fault.interval_ms / 1000)
            raise Closed
        return armed

    def _answer_session(self, request, packet: bytes, armed: Armed) -> bool:
        """Answers a request of the session state (session_requests.py);
        False when it is none."""
        try:
            answer = self.session.answer(request, armed)
        except CommandError as error:
            self._refuse(packet, str(error))
            return True
        except OSError:  # the client went away (or its socket broke): nothing to answer
            raise
        except Exception as error:  # a fault of the server itself: the request fails
            answer = self._fault_answer(request, armed, error)
        if answer is None:
            return False
        if answer.data is None:  # the session was disconnected: no reply
            raise Closed
        if answer.arm is not None:
            self.armed = answer.arm.after(armed)
        self._send(answer.data, Plan("REPORT", close=answer.close, cut=answer.cut))
        return True

    def _fault_answer(self, request, armed: Armed, error: Exception):
        """The ERROR reply of a request whose answer failed on a fault of the
        server; nothing of it was sent, so the session goes on."""
        self.log("request-failed", connection=self.number, error=repr(error),
                 traceback=traceback.format_exc())
        return self.session.error_answer(
            SqlError(SERVER_FAULT, f"fault of the test server: {error!r}"), 0, armed,
            request.session_id, request.packet_count)

    def _answer_logon(self, request) -> None:
        answer = self.logon.answer(request, first_reply=self.replies == 0)
        if answer.action == "close":
            raise Closed
        if answer.action == "stall":
            self._stall(None)
            raise Closed
        if answer.action == "skip":
            self._skip(answer.data)
            raise Closed
        self._send(answer.data, Plan("REPORT"))

    def _answer_db_connect_info(self, request, packet: bytes, armed: Armed) -> None:
        try:
            fields = db_connect_info.request_fields(request)
        except ProtocolError as error:
            self._refuse(packet, str(error))
            return
        self.log("dbconnectinfo", connection=self.number, **fields)
        self._send(db_connect_info.reply(fields["database"], self.databases,
                                         getattr(self.args, "dbconnectinfo_fault", None),
                                         request.session_id, request.packet_count,
                                         self.session.topology_parts(armed)), Plan("REPORT"))

    def _send(self, data: bytes, plan: Plan) -> None:
        if plan.delay_ms:
            if self.stopped.wait(plan.delay_ms / 1000):
                raise Closed
        if plan.cut is not None:
            data = data[:plan.cut]
        fault = None if self.fault is None else self.fault.kind
        if fault in ("cut", "stop"):
            data = data[:self.fault.cut]
        copies = 2 if fault == "twice" else 1
        for _ in range(copies):
            self.log("reply", connection=self.number, length=len(data), header=data[:56].hex())
            if plan.pieces:
                self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                for at in range(0, len(data), plan.pieces):
                    self.sock.sendall(data[at:at + plan.pieces])
                    time.sleep(0.001)
            else:
                self.sock.sendall(data)
        self.replies += 1
        if fault == "stop":
            self._stall(None)
            raise Closed
        if plan.cut is not None or plan.close or fault in ("drop", "cut"):
            raise Closed  # both close after the reply

    def _skip(self, packet: bytes, interval: float = session_commands.SKIP_INTERVAL) -> None:
        """Sends the packet of function code 17 every `interval` seconds
        until the client closes, a send fails or the server ends."""
        self.log("skip", connection=self.number, header=packet[:56].hex(), interval=interval)
        self._hold(None, interval, packet)

    def _stall(self, milliseconds: int | None) -> None:
        """Sends nothing until the time is up, the client closes or the
        server ends."""
        end = None if milliseconds is None else time.monotonic() + milliseconds / 1000
        self.log("stall", connection=self.number, ms=milliseconds)
        self._hold(end, 0.1)

    def _hold(self, end: float | None, interval: float, packet: bytes = b"") -> None:
        """Until `end` (monotonic seconds; None: no end), the client closes
        or the server ends: sends `packet` (when there is one) every
        `interval` seconds (0: one right after the other, as fast as the
        client reads them, written 256 at a time); bytes the client sends
        meanwhile are read and dropped."""
        burst = packet * (256 if interval == 0 else 1)
        while not self.stopped.is_set() and (end is None or time.monotonic() < end):
            if burst:
                self.sock.sendall(burst)
            readable, _, _ = select.select([self.sock], [], [], interval)
            if readable and not self.sock.recv(65536):
                return


def main(argv: list[str] | None = None) -> int:
    parser = tls_listener.tls_arguments(logon_arguments(server_arguments(common_arguments(
        argparse.ArgumentParser(prog="python3 -m calder_testserver.serve",
                                description=__doc__.splitlines()[0])))))
    parser.add_argument("--list-replies", action="store_true",
                        help="print the names of the reply catalogue and exit")
    args = parser.parse_args(argv)
    if args.list_replies:
        sys.stdout.write("".join(f"{name}\n" for name in catalogue()))
        return 0
    try:
        setup = (logon.LogonSettings.from_arguments(args), logon.ReceivedFile(args.received_file))
        args.databases = [db_connect_info.parse_database(d) for d in args.database]
    except (ValueError, KeyError, OSError, sqlite3.Error) as error:
        parser.error(f"logon options: {error}")
    try:
        serve_session = tls_listener.wrap(args, lambda sock, number, stopped, log: Session(
            sock, number, args, stopped, log, setup).run())
    except ValueError as error:
        parser.error(f"TLS options: {error}")
    with session_state(args, parser):
        return run_server(args, serve_session)


if __name__ == "__main__":
    sys.exit(main())
