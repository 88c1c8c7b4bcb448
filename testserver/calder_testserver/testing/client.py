"""A client of the transport, for the suite's own tests of the servers and
peers: the initialization exchange, sending (compressed by the sender's
rule when asked), receiving (56 header bytes, the first-reply check, skipped
packets, decompression), over a plain socket, a SOCKS5 proxy, an HTTP
CONNECT proxy or a WebSocket.

    with Channel.tcp(port) as channel:
        values = channel.open()
        channel.send(request_packet(b"SIZE 20000"), compress=True)
        reply = channel.receive()

Errors are ClientError with a short kind ("not-calder-server", "shutdown",
"timeout", "proxy", ...) so that tests compare kinds, not texts.
"""

import base64
import os
import socket
import struct

from .. import compression, websocket_frames
from ..protocol import MessageType, Packet, Part, PartKind, RequestSegment, encode_request
from ..serve import INITIALIZATION_REQUEST
from ..serving import recv_exactly


class ClientError(Exception):
    def __init__(self, kind: str, detail: str = ""):
        super().__init__(f"{kind}: {detail}" if detail else kind)
        self.kind = kind
        self.detail = detail


def request_packet(command: bytes | None = None, message_type: int | None = None,
                   session_id: int = 0, packet_count: int = 0, extra: bytes = b"") -> bytes:
    """A request: EXECUTEDIRECT with a COMMAND part of the command text (and a
    PARAMETERS part of extra bytes), or a bare segment of message_type."""
    parts = []
    if command is not None:
        parts.append(Part(PartKind.COMMAND, command, 1))
    if extra:
        parts.append(Part(PartKind.PARAMETERS, extra, 1))
    kind = MessageType.EXECUTEDIRECT if message_type is None else message_type
    return encode_request(Packet([RequestSegment(kind, parts)], session_id, packet_count))


class _SocketStream:
    def __init__(self, sock: socket.socket):
        self.sock = sock

    def send(self, data: bytes) -> None:
        self.sock.sendall(data)

    def receive_exactly(self, n: int) -> bytes:
        try:
            data = recv_exactly(self.sock, n)
        except socket.timeout:
            raise ClientError("timeout") from None
        if len(data) < n:
            raise ClientError("shutdown", f"{len(data)} of {n} bytes")
        return data

    def close(self) -> None:
        self.sock.close()


class _WebSocketStream:
    """Bytes over binary frames; pings are answered, an empty data frame is
    a frame like any other, a close frame ends the stream."""

    def __init__(self, sock: socket.socket, limit: int):
        self.sock = sock
        self.limit = limit
        self.queue = bytearray()
        self.frames = []  # every frame received, for the tests to look at

    def send(self, data: bytes) -> None:
        self.sock.sendall(websocket_frames.encode(websocket_frames.BINARY, data))

    def receive_exactly(self, n: int) -> bytes:
        while len(self.queue) < n:
            try:
                frame = websocket_frames.read(lambda k: recv_exactly(self.sock, k), self.limit)
            except socket.timeout:
                raise ClientError("timeout") from None
            except ValueError as error:
                raise ClientError("frame-too-large", str(error)) from None
            if frame is None:
                raise ClientError("shutdown", "connection ended")
            self.frames.append(frame)
            if frame.opcode == websocket_frames.CLOSE:
                raise ClientError("disconnect", "close frame")
            if frame.opcode == websocket_frames.PING:
                self.sock.sendall(websocket_frames.encode(websocket_frames.PONG,
                                                          frame.payload or b"\0"))
            elif frame.opcode in (websocket_frames.BINARY, websocket_frames.CONTINUATION,
                                  websocket_frames.TEXT):
                self.queue += frame.payload
        data = bytes(self.queue[:n])
        del self.queue[:n]
        return data

    def close(self) -> None:
        try:
            self.sock.sendall(websocket_frames.encode(websocket_frames.CLOSE,
                                                      struct.pack(">H", 1000)))
        except OSError:
            pass
        self.sock.close()


def _connect(port: int, timeout: float) -> socket.socket:
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    sock.settimeout(timeout)
    return sock


def _prepared(port: int, timeout: float, exchange, *args) -> socket.socket:
    """A connection to the port on which exchange(sock, *args) has run; closed
    again when the exchange fails."""
    sock = _connect(port, timeout)
    try:
        exchange(sock, *args)
    except BaseException:
        sock.close()
        raise
    return sock


def socks5_connect(sock: socket.socket, host: str, port: int, user: bytes = b"",
                   password: bytes = b"") -> None:
    """The SOCKS5 exchange: the four methods offered, the chosen one run,
    CONNECT by domain name, one read of the reply."""
    sock.sendall(bytes([5, 4, 0, 1, 2, 128]))
    selection = recv_exactly(sock, 2)
    if len(selection) < 2 or selection[0] != 5:
        raise ClientError("not-socks5", selection.hex())
    method = selection[1]
    if method == 2:
        sock.sendall(bytes([1, len(user)]) + user + bytes([len(password)]) + password)
    elif method == 128:
        sock.sendall(b"\x01" + struct.pack(">I", len(user)) + user + bytes([len(password)])
                     + password)
    elif method != 0:
        raise ClientError("auth-unsupported", str(method))
    if method in (2, 128):
        result = recv_exactly(sock, 2)
        if result != b"\x01\x00":
            raise ClientError("auth-rejected", result.hex())
    name = host.encode("ascii")
    sock.sendall(bytes([5, 1, 0, 3, len(name)]) + name + struct.pack(">H", port))
    reply = sock.recv(262)
    if not reply:
        raise ClientError("shutdown", "no CONNECT reply")
    if len(reply) < 2 or reply[0] != 5:
        raise ClientError("not-socks5", reply.hex())
    if reply[1]:
        raise ClientError("proxy", str(reply[1]))


def http_connect(sock: socket.socket, host: str, port: int, user: str = "",
                 password: str = "") -> None:
    """CONNECT with basic proxy authorization; only the status line counts."""
    credentials = base64.b64encode(f"{user}:{password}".encode()).decode()
    sock.sendall(f"CONNECT {host}:{port} HTTP/1.1\r\n"
                 f"Proxy-Authorization: Basic {credentials}\r\n\r\n".encode())
    text = bytearray()
    while b"\n" not in text:
        chunk = sock.recv(4096)
        if not chunk:
            raise ClientError("shutdown", "no status line")
        text += chunk
    line = bytes(text[:text.index(b"\n")]).decode("latin-1").strip()
    # a proxy may send its header lines after the status line: read through
    # the empty line, so that none of them is taken for the server's bytes
    while b"\r\n\r\n" not in text:
        chunk = sock.recv(4096)
        if not chunk:
            break
        text += chunk
    status = int(line.split()[1])
    if status > 299:
        raise ClientError("proxy", line)


def websocket_handshake(sock: socket.socket, path: str, host: str) -> None:
    key = base64.b64encode(os.urandom(16)).decode()
    sock.sendall(f"GET {path} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
                 f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                 f"Sec-WebSocket-Version: 13\r\n\r\n".encode())
    answer = bytearray()
    while b"\r\n\r\n" not in answer:
        byte = sock.recv(1)  # one byte at a time: the frames follow at once
        if not byte:
            raise ClientError("shutdown", "handshake")
        answer += byte
    lines = bytes(answer).decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    if status != 101:
        raise ClientError("websocket-status", str(status))
    headers = {k.strip().lower(): v.strip() for k, _, v in
               (line.partition(":") for line in lines[1:] if line)}
    if headers.get("sec-websocket-accept") != websocket_frames.accept_key(key):
        raise ClientError("websocket-accept", headers.get("sec-websocket-accept", ""))


class _Recording:
    """A stream that records, as capture files hold them, every read as one
    record of the receive file; the channel records what it sends."""

    VERSION = b"calder testserver client\0"

    def __init__(self, stream, base: str):
        self.stream = stream
        self.files = {}
        for name, title in (("send", b"Request Packets\0"), ("recv", b"Reply Packets\0")):
            fd = os.open(f"{base}_{name}.bin", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            self.files[name] = os.fdopen(fd, "wb")
            for record in (title, self.VERSION, b"End of Header\0"):
                self.record(name, record)

    def record(self, name: str, data: bytes) -> None:
        self.files[name].write(struct.pack("<i", len(data)) + data)
        self.files[name].flush()

    def send(self, data: bytes) -> None:
        self.stream.send(data)

    def receive_exactly(self, n: int) -> bytes:
        data = self.stream.receive_exactly(n)
        self.record("recv", data)
        return data

    def close(self) -> None:
        for f in self.files.values():
            f.close()
        self.stream.close()


def _tunnelled_handshake(sock: socket.socket, port: int, user: str, password: str,
                         path: str, host: str) -> None:
    http_connect(sock, "127.0.0.1", port, user, password)
    websocket_handshake(sock, path, host)


class Channel:
    """One channel to a server: open, send, receive, close. With capture
    set to a base name, it writes BASE_send.bin and BASE_recv.bin."""

    def __init__(self, stream, packet_size_limit: int = 2147483647, capture: str | None = None):
        self.stream = _Recording(stream, capture) if capture else stream
        self.limit = packet_size_limit
        self.first_checked = False
        self.last_wire_length = 0

    def _record_request(self, data: bytes) -> None:
        if isinstance(self.stream, _Recording):
            self.stream.record("send", data)

    @classmethod
    def tcp(cls, port: int, timeout: float = 10.0, **kw) -> "Channel":
        return cls(_SocketStream(_connect(port, timeout)), **kw)

    @classmethod
    def socks5(cls, proxy_port: int, port: int, user: bytes = b"", password: bytes = b"",
               host: str = "127.0.0.1", timeout: float = 10.0) -> "Channel":
        return cls(_SocketStream(_prepared(proxy_port, timeout, socks5_connect, host, port,
                                           user, password)))

    @classmethod
    def http(cls, proxy_port: int, port: int, user: str = "", password: str = "",
             host: str = "127.0.0.1", timeout: float = 10.0) -> "Channel":
        return cls(_SocketStream(_prepared(proxy_port, timeout, http_connect, host, port,
                                           user, password)))

    @classmethod
    def websocket(cls, port: int, path: str = "/", timeout: float = 10.0,
                  frame_limit: int = 1 << 20, proxy_port: int | None = None,
                  user: str = "", password: str = "") -> "Channel":
        """A WebSocket to the port; with proxy_port, inside an HTTP CONNECT
        tunnel of that proxy."""
        host = f"127.0.0.1:{port}"
        if proxy_port is None:
            sock = _prepared(port, timeout, websocket_handshake, path, host)
        else:
            sock = _prepared(proxy_port, timeout, _tunnelled_handshake, port, user, password,
                             path, host)
        return cls(_WebSocketStream(sock, frame_limit))

    def __enter__(self) -> "Channel":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        self.stream.close()

    def open(self) -> tuple[int, int, int, int]:
        """The initialization exchange; the four values of the reply."""
        self._record_request(INITIALIZATION_REQUEST)
        self.stream.send(INITIALIZATION_REQUEST)
        reply = self.stream.receive_exactly(8)
        return reply[0], struct.unpack_from("<H", reply, 1)[0], reply[3], \
            struct.unpack_from("<H", reply, 4)[0]

    def send(self, packet: bytes, compress: bool = False) -> int:
        """Sends the packet; returns its length on the wire."""
        self._record_request(packet)
        wire = compression.compress_by_rule(packet) if compress else packet
        self.stream.send(wire)
        return len(wire)

    def receive(self) -> bytes:
        """The next reply, uncompressed, after skipped packets."""
        self.last_wire_length = 0
        while True:
            header = self.stream.receive_exactly(56)
            if not self.first_checked:
                if struct.unpack_from("<qi", header) != (0, 0):
                    raise ClientError("not-calder-server")
                self.first_checked = True
            varpart, = struct.unpack_from("<I", header, 12)
            if struct.unpack_from("<h", header, 46)[0] == 17:
                # a skipped packet: its body, when it has one, is drained
                if varpart > 24:
                    self.stream.receive_exactly(varpart - 24)
                continue
            compressed = compression.is_compressed(header)
            if compressed:
                block, varpart = varpart - 24, struct.unpack_from("<I", header, 24)[0]
            if varpart < 24:
                raise ClientError("protocol", f"varpart length {varpart}")
            if varpart >= 2147483616 or varpart + 32 > self.limit:
                raise ClientError("too-large", str(varpart + 32))
            if not compressed:
                return header + self.stream.receive_exactly(varpart - 24)
            if not 0 < block < varpart - 24 or block > self.limit:
                raise ClientError("too-large", f"block {block}")
            if varpart - 24 > compression.MAX_EXPANSION * block:
                raise ClientError("too-large", f"block {block} for a body of {varpart - 24}")
            body = self.stream.receive_exactly(block)
            try:
                packet = compression.decompress(header + body)
            except compression.CompressionError as error:
                raise ClientError("decompress", str(error)) from None
            self.last_wire_length = block + 56
            return packet
