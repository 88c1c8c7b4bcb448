"""What every server and peer of the test suite shares: the loopback
listening socket, the port it announces, its bounded lifetime and its event
log.

    parser = common_arguments(argparse.ArgumentParser(...))
    args = parser.parse_args()
    with Lifetime(args) as life:                 # SIGTERM, lifetime, stdin EOF
        listener = listen(args.host, args.port)  # loopback only
        announce(listener.getsockname()[1], args.port_file)
        ... serve until life.stopped is set ...

The port goes to standard output as one line of digits and, when asked, to a
port file that is written beside and renamed, so that a reader never sees a
part of it.
"""

import argparse
import ipaddress
import json
import os
import signal
import socket
import sys
import threading
import time
import traceback

DEFAULT_LIFETIME = 120.0


def common_arguments(parser: argparse.ArgumentParser) -> argparse.ArgumentParser:
    parser.add_argument("--host", default="127.0.0.1",
                        help="loopback address to listen on (127.0.0.1 or ::1)")
    parser.add_argument("--port", type=int, default=0, help="port; 0: any free port")
    parser.add_argument("--port-file", help="write the chosen port into this file")
    parser.add_argument("--lifetime", type=float, default=DEFAULT_LIFETIME,
                        help="seconds after which the process exits by itself")
    parser.add_argument("--exit-on-stdin-eof", action="store_true",
                        help="also exit when standard input ends")
    parser.add_argument("--log", help="append one JSON event a line to this file")
    return parser


def loopback(host: str) -> str:
    """host when it is a loopback address; ValueError otherwise, so that no
    test peer ever listens on or forwards to another interface."""
    try:
        address = ipaddress.ip_address(host)
    except ValueError:
        raise ValueError(f"{host!r} is not an IP address") from None
    if not address.is_loopback:
        raise ValueError(f"{host} is not a loopback address")
    return host


def listen(host: str = "127.0.0.1", port: int = 0, backlog: int = 16) -> socket.socket:
    """A listening TCP socket on a loopback address."""
    family = socket.AF_INET6 if ":" in loopback(host) else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, port))
    listener.listen(backlog)
    return listener


def free_port(host: str = "127.0.0.1") -> int:
    """A port that was free a moment ago, for peers that cannot take port 0."""
    with listen(host) as probe:
        return probe.getsockname()[1]


def announce(port: int, port_file: str | None) -> None:
    """The port on standard output and, when given, in the port file."""
    if port_file:
        partial = f"{port_file}.{os.getpid()}.partial"
        with open(partial, "w", encoding="ascii") as out:
            out.write(f"{port}\n")
        os.replace(partial, port_file)
    sys.stdout.write(f"{port}\n")
    sys.stdout.flush()


class EventLog:
    """Appends one JSON object a line; safe to share between threads. Without
    a path it writes nothing."""

    def __init__(self, path: str | None):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def __call__(self, event: str, **fields) -> None:
        if self._file is None:
            return
        line = json.dumps({"event": event, "time": round(time.time(), 3), **fields})
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()

    def close(self) -> None:
        if self._file is not None:
            self._file.close()


class Lifetime:
    """Sets ``stopped`` when the lifetime ends, on SIGTERM or SIGINT, and on
    standard input's end when args.exit_on_stdin_eof. Signals are taken only
    in the main thread; ``wait`` blocks the main thread until then."""

    def __init__(self, args: argparse.Namespace):
        self.stopped = threading.Event()
        self._lifetime = args.lifetime
        self._stdin = args.exit_on_stdin_eof

    def __enter__(self) -> "Lifetime":
        if threading.current_thread() is threading.main_thread():
            for sig in (signal.SIGTERM, signal.SIGINT):
                signal.signal(sig, lambda *_: self.stopped.set())
        timer = threading.Timer(self._lifetime, self.stopped.set)
        timer.daemon = True
        timer.start()
        if self._stdin:
            threading.Thread(target=self._watch_stdin, daemon=True).start()
        return self

    def _watch_stdin(self) -> None:
        while sys.stdin.buffer.read1(4096):
            pass
        self.stopped.set()

    def wait(self) -> None:
        # a bounded wait in a loop, so that signal handlers run promptly
        while not self.stopped.wait(0.2):
            pass

    def __exit__(self, *exc) -> None:
        self.stopped.set()


def recv_exactly(sock: socket.socket, n: int) -> bytes:
    """n bytes, or fewer when the peer closed first."""
    chunks = bytearray()
    while len(chunks) < n:
        chunk = sock.recv(min(n - len(chunks), 1 << 20))
        if not chunk:
            break
        chunks += chunk
    return bytes(chunks)


def close_quietly(sock: socket.socket) -> None:
    """Shuts the connection down both ways and closes it, ignoring a peer
    that is already gone."""
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()


def run_server(args: argparse.Namespace, session) -> int:
    """Listens as args say, announces the port, and runs
    session(sock, number, stopped, log) for every connection until the
    lifetime ends; the exit status."""
    log = EventLog(args.log)
    with Lifetime(args) as life:
        listener = listen(args.host, args.port)
        announce(listener.getsockname()[1], args.port_file)
        threading.Thread(target=serve_connections, daemon=True, args=(
            listener, life, lambda sock, number: session(sock, number, life.stopped, log),
            log)).start()
        life.wait()
    log("exit")
    return 0


def serve_connections(listener: socket.socket, life: Lifetime, handle, log: EventLog) -> None:
    """Accepts until the lifetime ends, handing each connection to
    handle(sock) on a daemon thread of its own."""
    listener.settimeout(0.2)
    number = 0
    while not life.stopped.is_set():
        try:
            sock, peer = listener.accept()
        except socket.timeout:
            continue
        except OSError:
            break
        number += 1
        sock.settimeout(None)
        log("accept", connection=number, peer=list(peer[:2]))
        threading.Thread(target=_run, args=(handle, sock, number, log), daemon=True).start()
    listener.close()


def _run(handle, sock: socket.socket, number: int, log: EventLog) -> None:
    try:
        handle(sock, number)
    except OSError as error:  # the client went away: nothing to answer
        log("connection-error", connection=number, error=str(error))
    except Exception as error:  # a fault of the server itself: kept for the test to read
        log("connection-failed", connection=number, error=repr(error),
            traceback=traceback.format_exc())
    finally:
        close_quietly(sock)
        log("closed", connection=number)
