"""A SOCKS5 peer with the token method 128 and every refusal a test asks for
(README.md: "The SOCKS5 peer").

    python3 -m calder_testserver.socks_peer --port-file DIR/port [--method 128] ...

Token sub-negotiation (method 128), all numbers big-endian:

    client: 01 | token length T (4 bytes, unsigned) | T bytes token
               | location id length L (1 byte) | L bytes location id
    peer:   01 | status (0 success)

Method 2 is the user name and password sub-negotiation (01 | U | user | P |
password). The CONNECT request's address may be a domain name (type 3), IPv4
(1) or IPv6 (4); the peer forwards only to loopback addresses and then relays
bytes both ways until either side closes.
"""

import argparse
import hmac
import ipaddress
import json
import select
import socket
import struct
import sys
import threading

from .serving import close_quietly, common_arguments, recv_exactly, run_server

METHOD_NONE, METHOD_USER_PASSWORD, METHOD_TOKEN = 0, 2, 128
RULESET, HOST_UNREACHABLE, CONNECTION_REFUSED = 2, 4, 5


def arguments() -> argparse.ArgumentParser:
    parser = common_arguments(argparse.ArgumentParser(
        prog="python3 -m calder_testserver.socks_peer", description=__doc__.splitlines()[0]))
    parser.add_argument("--method", type=int, default=METHOD_TOKEN, choices=range(256),
                        metavar="N", help="the method chosen (default 128)")
    parser.add_argument("--version-byte", type=int, default=5,
                        help="version byte of the method selection and CONNECT reply")
    parser.add_argument("--credentials-file",
                        help="JSON object with token, location, user, password: accepted values")
    parser.add_argument("--auth-reply", type=bytes.fromhex,
                        help="sub-negotiation reply bytes instead of 0100 / 0101")
    parser.add_argument("--reply-code", type=int, default=0, help="CONNECT reply code")
    parser.add_argument("--reply-bytes", type=bytes.fromhex, help="raw CONNECT reply bytes")
    parser.add_argument("--close-after", choices=("greeting", "auth", "request"),
                        help="close at that step instead of answering it")
    return parser


def read_credentials(path: str | None) -> dict[str, bytes]:
    if not path:
        return {}
    with open(path, encoding="utf-8") as source:
        values = json.load(source)
    return {key: str(value).encode("utf-8") for key, value in values.items()}


class Closed(Exception):
    pass


class SocksSession:
    def __init__(self, sock: socket.socket, number: int, args, credentials, stopped, log):
        self.sock, self.number, self.args = sock, number, args
        self.credentials, self.stopped, self.log = credentials, stopped, log

    def receive(self, n: int) -> bytes:
        data = recv_exactly(self.sock, n)
        if len(data) < n:
            self.log("socks-closed-by-client", connection=self.number)
            raise Closed
        return data

    def run(self) -> None:
        try:
            self._greeting()
            target = self._request()
            if target is not None:
                self._relay(target)
        except Closed:
            pass

    def _greeting(self) -> None:
        version, count = self.receive(2)
        methods = list(self.receive(count))
        self.log("socks-greeting", connection=self.number, version=version, methods=methods)
        if self.args.close_after == "greeting":
            raise Closed
        self.sock.sendall(bytes([self.args.version_byte, self.args.method]))
        if self.args.method == METHOD_TOKEN:
            self._token()
        elif self.args.method == METHOD_USER_PASSWORD:
            self._user_password()
        elif self.args.method != METHOD_NONE:
            raise Closed  # a method the client cannot run: it gives up

    def _check(self, received: dict[str, bytes]) -> None:
        matched = all(hmac.compare_digest(value, self.credentials[key])
                      for key, value in received.items() if key in self.credentials)
        # lengths and the verdict only: the values are secrets
        self.log("socks-auth", connection=self.number, method=self.args.method,
                 matched=matched, **{f"{key}_length": len(v) for key, v in received.items()})
        if self.args.close_after == "auth":
            raise Closed
        reply = self.args.auth_reply or bytes([1, 0 if matched else 1])
        self.sock.sendall(reply)
        if reply != b"\x01\x00":
            raise Closed

    def _token(self) -> None:
        version = self.receive(1)[0]
        (length,) = struct.unpack(">I", self.receive(4))
        if version != 1 or length > 1 << 20:
            self.log("socks-bad-token-request", connection=self.number, version=version,
                     token_length=length)
            raise Closed
        token = self.receive(length)
        location = self.receive(self.receive(1)[0])
        self._check({"token": token, "location": location})

    def _user_password(self) -> None:
        version = self.receive(1)[0]
        user = self.receive(self.receive(1)[0])
        password = self.receive(self.receive(1)[0])
        if version != 1:
            self.log("socks-bad-user-request", connection=self.number, version=version)
            raise Closed
        self._check({"user": user, "password": password})

    def _request(self):
        version, command, reserved, address_type = self.receive(4)
        if address_type == 3:
            host = self.receive(self.receive(1)[0]).decode("ascii", "replace")
        elif address_type == 1:
            host = str(ipaddress.IPv4Address(self.receive(4)))
        elif address_type == 4:
            host = str(ipaddress.IPv6Address(self.receive(16)))
        else:
            raise Closed
        (port,) = struct.unpack(">H", self.receive(2))
        self.log("socks-request", connection=self.number, version=version, command=command,
                 reserved=reserved, address_type=address_type, host=host, port=port)
        if self.args.close_after == "request":
            raise Closed
        code, target = self.args.reply_code, None
        if code == 0:
            code, target = self._connect(host, port)
        reply = self.args.reply_bytes
        if reply is None:
            reply = bytes([self.args.version_byte, code, 0, 1, 127, 0, 0, 1]) + \
                struct.pack(">H", target.getsockname()[1] if target else 0)
        self.sock.sendall(reply)
        if code != 0 or self.args.reply_bytes is not None and target is None:
            raise Closed
        return target

    def _connect(self, host: str, port: int):
        try:
            addresses = {info[4][0] for info in socket.getaddrinfo(host, port,
                                                                   type=socket.SOCK_STREAM)}
        except socket.gaierror:
            return HOST_UNREACHABLE, None
        if not all(ipaddress.ip_address(a.split("%")[0]).is_loopback for a in addresses):
            self.log("socks-target-refused", connection=self.number, host=host)
            return RULESET, None
        try:
            return 0, socket.create_connection((host, port), timeout=5)
        except OSError:
            return CONNECTION_REFUSED, None

    def _relay(self, target: socket.socket) -> None:
        target.settimeout(None)
        try:
            relay(self.sock, target, self.stopped)
        finally:
            close_quietly(target)


def relay(a: socket.socket, b: socket.socket, stopped: threading.Event) -> None:
    """Copies bytes both ways until either side closes or stopped is set."""
    peers = {a: b, b: a}
    while not stopped.is_set():
        ready, _, _ = select.select(list(peers), [], [], 0.2)
        for sock in ready:
            data = sock.recv(1 << 16)
            if not data:
                return
            peers[sock].sendall(data)


def main(argv: list[str] | None = None) -> int:
    args = arguments().parse_args(argv)
    credentials = read_credentials(args.credentials_file)
    return run_server(args, lambda sock, number, stopped, log: SocksSession(
        sock, number, args, credentials, stopped, log).run())


if __name__ == "__main__":
    sys.exit(main())
