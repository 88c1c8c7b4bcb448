"""A WebSocket peer for the fault cases, with the test server in the same
process (README.md: "WebSocket").

    python3 -m calder_testserver.websocket_faults --fault KIND [ARG] [server options]
        --port-file DIR/port

Frames are written by hand (websocket_frames), so that the peer can send
what a library will not. Each connection's test server runs on one end of a
socket pair; the peer carries the bytes between it and the client's frames
and breaks the exchange as KIND says:

    none            no fault: a plain bridge
    status CODE     answers the opening handshake with CODE instead of 101
    empty-frame     an empty binary frame before every frame it sends
    fragmented      every payload of two bytes or more as a binary frame without
                    FIN and a continuation frame with the rest
    text            every payload in a text frame instead of a binary one
    oversized N     in place of the first reply, one frame of a valid N-byte reply
    flood N         in place of the first reply, N copies of it, one frame each, sent
                    as fast as the client takes them
    close           in place of the first reply, a close frame (status 1000)
    ping HEX        a ping with that payload before the first reply

Every frame received is logged (opcode, length, the payload of pings and
pongs in hex), so a test sees the client's pongs and pings.
"""

import argparse
import socket
import struct
import sys
import threading

from . import commands, websocket_frames
from .serve import Session, server_arguments, session_state
from .serving import close_quietly, common_arguments, recv_exactly, run_server
from .websocket_frames import BINARY, CLOSE, CONTINUATION, PING, PONG, TEXT

REASONS = {200: "OK", 400: "Bad Request", 403: "Forbidden", 404: "Not Found",
           426: "Upgrade Required", 500: "Internal Server Error", 503: "Service Unavailable"}
CLOSE_WAIT = 2.0


def arguments() -> argparse.ArgumentParser:
    parser = server_arguments(common_arguments(argparse.ArgumentParser(
        prog="python3 -m calder_testserver.websocket_faults",
        description=__doc__.splitlines()[0])))
    parser.add_argument("--fault", nargs="+", default=["none"], metavar="KIND",
                        help="none | status CODE | empty-frame | fragmented | text | oversized N | "
                             "flood N | close | ping HEX")
    return parser


def parse_fault(words: list[str]) -> tuple[str, object]:
    kind = words[0]
    takes = {"none": None, "empty-frame": None, "fragmented": None, "text": None,
             "close": None, "status": int,
             "oversized": int, "flood": int, "ping": bytes.fromhex}
    if kind not in takes or (takes[kind] is None) != (len(words) == 1) or len(words) > 2:
        raise ValueError(f"not a fault: {' '.join(words)}")
    return kind, takes[kind](words[1]) if takes[kind] else None


def read_handshake(sock: socket.socket) -> dict[str, str] | None:
    """The request line and headers of the opening handshake (None when the
    client closes first); keys lower-cased, the request target as 'path'."""
    data = bytearray()
    while b"\r\n\r\n" not in data:
        byte = sock.recv(1)
        if not byte or len(data) > 16384:
            return None
        data += byte
    lines = bytes(data).decode("latin-1").split("\r\n")
    method, path, _ = (lines[0].split(" ") + ["", ""])[:3]
    headers = {k.strip().lower(): v.strip() for k, _, v in
               (line.partition(":") for line in lines[1:] if line)}
    return {**headers, "method": method, "path": path}


class FaultSession:
    def __init__(self, sock, number, args, fault, stopped, log):
        self.sock, self.number, self.args = sock, number, args
        self.kind, self.value = fault
        self.stopped, self.log = stopped, log
        self.send_lock = threading.Lock()
        self.closing = threading.Event()

    def send_frame(self, opcode: int, payload: bytes, fin: bool = True) -> None:
        with self.send_lock:
            self.sock.sendall(websocket_frames.encode(opcode, payload, mask=False, fin=fin))

    def send_data(self, payload: bytes) -> None:
        if self.kind == "empty-frame":
            self.send_frame(BINARY, b"")
        if self.kind == "fragmented" and len(payload) >= 2:
            half = len(payload) // 2
            self.send_frame(BINARY, payload[:half], fin=False)
            self.send_frame(CONTINUATION, payload[half:])
        else:
            self.send_frame(TEXT if self.kind == "text" else BINARY, payload)

    def run(self) -> None:
        request = read_handshake(self.sock)
        if request is None:
            return
        self.log("ws-handshake", connection=self.number, path=request["path"],
                 version=request.get("sec-websocket-version"))
        if self.kind == "status":
            reason = REASONS.get(self.value, "Refused")
            self.sock.sendall(f"HTTP/1.1 {self.value} {reason}\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n".encode())
            return
        key = request.get("sec-websocket-key", "")
        self.sock.sendall("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                          f"{websocket_frames.accept_key(key)}\r\n\r\n".encode())
        inner, outer = socket.socketpair()
        server = threading.Thread(target=self._serve, args=(inner,), daemon=True)
        server.start()
        downstream = threading.Thread(target=self._downstream, args=(outer,), daemon=True)
        downstream.start()
        try:
            self._upstream(outer)
        finally:
            close_quietly(outer)
            downstream.join(5)

    def _serve(self, inner: socket.socket) -> None:
        try:
            Session(inner, self.number, self.args, self.stopped, self.log).run()
        except OSError:
            pass
        finally:
            close_quietly(inner)

    def _upstream(self, outer: socket.socket) -> None:
        """Frames from the client: data to the server, pings answered,
        everything logged; ends with the client's close or its going."""
        while not self.stopped.is_set():
            frame = websocket_frames.read(lambda n: recv_exactly(self.sock, n))
            if frame is None:
                return
            fields = {"opcode": frame.opcode, "length": len(frame.payload)}
            if frame.opcode in (PING, PONG, CLOSE):
                fields["payload"] = frame.payload.hex()
            self.log("ws-frame-received", connection=self.number, **fields)
            if frame.opcode == CLOSE:
                if not self.closing.is_set():
                    self.closing.set()
                    self.send_frame(CLOSE, frame.payload[:2])
                return
            if frame.opcode == PING:
                self.send_frame(PONG, frame.payload)
            elif frame.opcode != PONG:
                outer.sendall(frame.payload)

    def _downstream(self, outer: socket.socket) -> None:
        """The server's bytes as frames to the client, broken as asked."""
        try:
            for index, payload in enumerate(_packets(outer)):
                if index == 1:  # the first reply packet, after the initialization reply
                    if self.kind == "close":
                        self.closing.set()
                        self.send_frame(CLOSE, struct.pack(">H", 1000))
                        return
                    if self.kind == "ping":
                        self.send_frame(PING, self.value)
                    if self.kind == "oversized":
                        session_id, count = struct.unpack_from("<qi", payload)
                        payload = commands.sized_reply(self.value, "COUNT", session_id, count)
                    if self.kind == "flood":
                        # A client that stops reading blocks this thread
                        # here until it closes.
                        for _ in range(self.value - 1):
                            self.send_data(payload)
                self.send_data(payload)
            if not self.closing.is_set():
                self.closing.set()
                self.send_frame(CLOSE, struct.pack(">H", 1000))
        except OSError:
            pass


def _packets(sock: socket.socket):
    """The 8-byte initialization reply, then whole packets (a last partial
    one when the server stops in the middle)."""
    data = recv_exactly(sock, 8)
    if data:
        yield data
    if len(data) < 8:
        return
    while True:
        header = recv_exactly(sock, 32)
        if len(header) < 32:
            if header:
                yield header
            return
        body = recv_exactly(sock, struct.unpack_from("<I", header, 12)[0])
        yield header + body


def main(argv: list[str] | None = None) -> int:
    parser = arguments()
    args = parser.parse_args(argv)
    fault = parse_fault(args.fault)
    with session_state(args, parser):
        return run_server(args, lambda sock, number, stopped, log: FaultSession(
            sock, number, args, fault, stopped, log).run())


if __name__ == "__main__":
    sys.exit(main())
