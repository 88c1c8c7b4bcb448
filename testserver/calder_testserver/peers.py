"""Launchers of the real proxies the transport tests go through: microsocks
and dante-server (SOCKS5), tinyproxy (HTTP CONNECT). README.md: "The real
proxies".

    python3 -m calder_testserver.peers microsocks [--credentials-file F] --port-file P
    python3 -m calder_testserver.peers danted --methods none|username [--block-port N] ...
    python3 -m calder_testserver.peers tinyproxy --credentials-file F --connect-port N ...

    with microsocks(credentials) as port: ...     # the same, for Python tests

Each launcher writes the peer's configuration into a temporary directory of
its own (0700), starts the peer on 127.0.0.1 on a free port, waits (bounded)
until the port accepts connections, and stops the peer (SIGTERM, then
SIGKILL) when leaving. Credentials come from a JSON file (keys user and
password), never from the command line of the launcher; microsocks itself
takes them only as arguments.
"""

import argparse
import contextlib
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from .serving import EventLog, Lifetime, announce, common_arguments, free_port
from .socks_peer import read_credentials

READY_BOUND = 15.0


class PeerError(RuntimeError):
    pass


PR_SET_PDEATHSIG = 1


def _end_with_launcher() -> None:
    """In the peer's process before it starts: SIGTERM when the launcher
    dies, even by SIGKILL, so that no peer outlives its bounded launcher."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _wait_until_listening(port: int, process: subprocess.Popen, bound: float) -> None:
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise PeerError(f"peer ended with status {process.returncode}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return
        except OSError:
            time.sleep(0.05)
    raise PeerError(f"peer did not listen on port {port} within {bound} s")


def _stop(process: subprocess.Popen) -> None:
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextlib.contextmanager
def _running(command_for, config_for=None, attempts: int = 3):
    """Starts command_for(port, directory) on a free port (another port when
    the one picked was taken meanwhile); yields (port, directory)."""
    directory = tempfile.mkdtemp(prefix="calder-peer-")
    os.chmod(directory, 0o700)
    try:
        for attempt in range(attempts):
            port = free_port()
            if config_for:
                config_for(port, directory)
            log = open(os.path.join(directory, "peer.log"), "ab")
            process = subprocess.Popen(command_for(port, directory), stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True,
                                       preexec_fn=_end_with_launcher)
            log.close()
            try:
                _wait_until_listening(port, process, READY_BOUND)
            except PeerError:
                _stop(process)
                if attempt == attempts - 1:
                    with open(os.path.join(directory, "peer.log"), "rb") as out:
                        raise PeerError(out.read().decode(errors="replace")[-2000:]) from None
                continue
            try:
                yield port, directory
            finally:
                _stop(process)
            return
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def config_word(value: bytes) -> str:
    """value as one word of a configuration line; ValueError for anything
    (blank, quote, control character, non-ASCII) that could end the word or
    the line and so add to the configuration."""
    text = value.decode("ascii", "replace")
    if not text or not all(33 <= ord(c) < 127 and c not in "\"'#\\" for c in text):
        raise ValueError(f"{value!r} cannot stand as one word of a configuration line")
    return text


def _private_file(path: str, text: str) -> None:
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
        out.write(text)


# ------------------------------------------------------------ microsocks


@contextlib.contextmanager
def microsocks(credentials: dict[str, bytes] | None = None):
    """microsocks without authentication, or with user and password."""
    credentials = credentials or {}

    def command(port, _):
        line = [shutil.which("microsocks") or "microsocks", "-i", "127.0.0.1", "-p", str(port)]
        if "user" in credentials:
            line += ["-u", credentials["user"].decode(), "-P",
                     credentials.get("password", b"").decode()]
        return line

    with _running(command) as (port, _):
        yield port


# ------------------------------------------------------------ dante


def dante_config(port: int, methods: str, block_port: int | None) -> str:
    """A danted configuration for loopback: the methods it accepts, CONNECT
    to loopback only, and a block rule for one target port when asked. As
    root it must name the users it switches to; otherwise it runs as the
    user that starts it."""
    lines = [
        "logoutput: stderr",
        f"internal: 127.0.0.1 port = {port}",
        "external: 127.0.0.1",
        f"socksmethod: {methods}",
        "clientmethod: none",
    ]
    if os.geteuid() == 0:
        lines += ["user.privileged: root", "user.unprivileged: nobody"]
    lines.append("client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }")
    if block_port is not None:
        lines.append(f"socks block {{ from: 0.0.0.0/0 to: 127.0.0.0/8 port = {block_port} }}")
    lines += ["socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }",
              "socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 }"]
    return "\n".join(lines) + "\n"


@contextlib.contextmanager
def danted(methods: str = "none", block_port: int | None = None):
    """dante-server choosing among methods ("none", "username", or both),
    refusing CONNECT to block_port by its rule set."""

    def config(port, directory):
        _private_file(os.path.join(directory, "danted.conf"),
                      dante_config(port, methods, block_port))

    def command(port, directory):
        return [shutil.which("danted") or "/usr/sbin/danted", "-f",
                os.path.join(directory, "danted.conf"), "-N", "1", "-p",
                os.path.join(directory, "danted.pid")]

    with _running(command, config) as (port, _):
        yield port


# ------------------------------------------------------------ tinyproxy


def tinyproxy_config(port: int, directory: str, credentials: dict[str, bytes],
                     connect_ports: list[int]) -> str:
    lines = [
        f"Port {port}",
        "Listen 127.0.0.1",
        "Timeout 60",
        "MaxClients 16",
        "Allow 127.0.0.1",
        "LogLevel Info",
        f"PidFile \"{os.path.join(directory, 'tinyproxy.pid')}\"",
        "DisableViaHeader Yes",
    ]
    if os.geteuid() == 0:
        lines += ["User nobody", "Group nogroup"]
    if "user" in credentials:
        lines.append(f"BasicAuth {config_word(credentials['user'])} "
                     f"{config_word(credentials.get('password', b''))}")
    lines += [f"ConnectPort {p}" for p in connect_ports]
    return "\n".join(lines) + "\n"


@contextlib.contextmanager
def tinyproxy(credentials: dict[str, bytes] | None = None, connect_ports=()):
    """tinyproxy with basic authentication and CONNECT allowed only to the
    given ports."""
    credentials = credentials or {}

    def config(port, directory):
        path = os.path.join(directory, "tinyproxy.conf")
        _private_file(path, tinyproxy_config(port, directory, credentials, list(connect_ports)))
        if os.geteuid() == 0:  # it reads its configuration after dropping to nobody
            shutil.chown(directory, "nobody")
            shutil.chown(path, "nobody")

    def command(port, directory):
        return [shutil.which("tinyproxy") or "/usr/bin/tinyproxy", "-d", "-c",
                os.path.join(directory, "tinyproxy.conf")]

    with _running(command, config) as (port, _):
        yield port


# ------------------------------------------------------------ command line


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m calder_testserver.peers",
                                     description=__doc__.splitlines()[0])
    peers = parser.add_subparsers(dest="peer", required=True)
    for name in ("microsocks", "danted", "tinyproxy"):
        sub = common_arguments(peers.add_parser(name))
        sub.add_argument("--credentials-file", help="JSON object with user and password")
        if name == "danted":
            sub.add_argument("--methods", default="none",
                             help='accepted methods: "none", "username" or "none username"')
            sub.add_argument("--block-port", type=int, help="refuse CONNECT to this port")
        if name == "tinyproxy":
            sub.add_argument("--connect-port", type=int, action="append", default=[],
                             help="a port CONNECT may reach (repeatable)")
    args = parser.parse_args(argv)
    credentials = read_credentials(args.credentials_file)
    if args.peer == "microsocks":
        peer = microsocks(credentials)
    elif args.peer == "danted":
        peer = danted(args.methods, args.block_port)
    else:
        peer = tinyproxy(credentials, args.connect_port)
    log = EventLog(args.log)
    with Lifetime(args) as life, peer as port:
        log("peer-started", peer=args.peer, port=port)
        announce(port, args.port_file)
        life.wait()
    log("peer-stopped", peer=args.peer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
