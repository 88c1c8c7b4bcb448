"""Through each proxy to the test server, and every refusal the proxies can
be made to give: the SOCKS5 peer (token method 128), microsocks, dante-server
and tinyproxy started by their launchers."""

import json
import socket
import struct

import pytest

from calder_testserver import peers
from calder_testserver.serving import free_port
from calder_testserver.testing.client import Channel, ClientError, request_packet
from calder_testserver.testing.processes import started

CREDENTIALS = {"user": b"calder", "password": b"s3cret"}


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("serve")) as running:
        yield running


def credentials_file(tmp_path, **values) -> str:
    path = tmp_path / "credentials.json"
    path.write_text(json.dumps(values))
    path.chmod(0o600)
    return str(path)


def round_trip(channel: Channel) -> None:
    with channel:
        assert channel.open() == (4, 20, 4, 1)
        channel.send(request_packet(b"SIZE 20000 COMPRESS"), compress=True)
        assert len(channel.receive()) == 20000


def closed_port() -> int:
    return free_port()  # nothing listens there any more


# ------------------------------------------------------------ the SOCKS5 peer


def test_token_method_reaches_the_server(server, tmp_path):
    token = bytes(i % 26 + 65 for i in range(524288))  # the longest token allowed
    with started("socks_peer", "--credentials-file",
                 credentials_file(tmp_path, token=token.decode(), location="loc-1"),
                 tmp_path=tmp_path) as peer:
        round_trip(Channel.socks5(peer.port, server.port, token, b"loc-1"))
        (greeting,) = peer.log_events("socks-greeting")
        (auth,) = peer.log_events("socks-auth")
        (request,) = peer.log_events("socks-request")
    assert greeting["methods"] == [0, 1, 2, 128]
    assert auth == {**auth, "matched": True, "token_length": 524288, "location_length": 5}
    assert "token" not in auth and "location" not in auth  # no secret in the log
    assert (request["address_type"], request["host"], request["port"]) == (
        3, "127.0.0.1", server.port)


@pytest.mark.parametrize("options, user, password, kind, detail", [
    (["--method", "255"], b"", b"", "auth-unsupported", "255"),
    (["--method", "1"], b"", b"", "auth-unsupported", "1"),
    (["--version-byte", "4"], b"", b"", "not-socks5", "0480"),
    ([], b"wrong", b"loc-1", "auth-rejected", "0101"),
    ([], b"tok", b"wrong", "auth-rejected", "0101"),
    (["--auth-reply", "0200"], b"tok", b"loc-1", "auth-rejected", "0200"),
    (["--method", "2"], b"calder", b"wrong", "auth-rejected", "0101"),
    (["--reply-bytes", "05"], b"tok", b"loc-1", "not-socks5", "05"),
    (["--close-after", "greeting"], b"", b"", "not-socks5", ""),
    (["--close-after", "request"], b"tok", b"loc-1", "shutdown", "no CONNECT reply"),
] + [(["--reply-code", str(code)], b"tok", b"loc-1", "proxy", str(code))
     for code in range(1, 10)])
def test_socks_peer_refusals(server, tmp_path, options, user, password, kind, detail):
    with started("socks_peer", "--credentials-file",
                 credentials_file(tmp_path, token="tok", location="loc-1", user="calder",
                                  password="s3cret"), *options, tmp_path=tmp_path) as peer:
        with pytest.raises(ClientError) as caught:
            Channel.socks5(peer.port, server.port, user, password)
    assert (caught.value.kind, caught.value.detail) == (kind, detail)


def test_socks_peer_user_password_and_no_authentication(server, tmp_path):
    with started("socks_peer", "--method", "2", "--credentials-file",
                 credentials_file(tmp_path, user="calder", password="s3cret"),
                 tmp_path=tmp_path / "2") as peer:
        round_trip(Channel.socks5(peer.port, server.port, b"calder", b"s3cret"))
    with started("socks_peer", "--method", "0", tmp_path=tmp_path / "0") as peer:
        round_trip(Channel.socks5(peer.port, server.port))


def test_socks_peer_forwards_to_loopback_only(server, tmp_path):
    with started("socks_peer", "--method", "0", tmp_path=tmp_path) as peer:
        with pytest.raises(ClientError) as caught:
            Channel.socks5(peer.port, 80, host="192.0.2.1")
        assert (caught.value.kind, caught.value.detail) == ("proxy", "2")
        with pytest.raises(ClientError) as caught:
            Channel.socks5(peer.port, closed_port())
        assert (caught.value.kind, caught.value.detail) == ("proxy", "5")


def test_socks_peer_answers_ipv4_and_ipv6_addresses(server, tmp_path):
    with started("socks_peer", "--method", "0", tmp_path=tmp_path) as peer:
        for address_type, address in ((1, socket.inet_aton("127.0.0.1")),
                                      (4, socket.inet_pton(socket.AF_INET6, "::1"))):
            with socket.create_connection(("127.0.0.1", peer.port), timeout=5) as sock:
                sock.sendall(bytes([5, 1, 0]))
                assert sock.recv(2) == b"\x05\x00"
                sock.sendall(bytes([5, 1, 0, address_type]) + address +
                             struct.pack(">H", closed_port()))
                assert sock.recv(262)[:2] == b"\x05\x05"
        hosts = [e["host"] for e in peer.log_events("socks-request")]
    assert hosts == ["127.0.0.1", "::1"]


# ------------------------------------------------------------ microsocks


def test_microsocks_without_and_with_authentication(server):
    with peers.microsocks() as port:
        round_trip(Channel.socks5(port, server.port))
    with peers.microsocks(CREDENTIALS) as port:
        round_trip(Channel.socks5(port, server.port, b"calder", b"s3cret"))
        with pytest.raises(ClientError) as caught:
            Channel.socks5(port, server.port, b"calder", b"wrong")
        assert caught.value.kind == "auth-rejected"
        with pytest.raises(ClientError) as caught:
            Channel.socks5(port, closed_port(), b"calder", b"s3cret")
        assert (caught.value.kind, caught.value.detail) == ("proxy", "5")


# ------------------------------------------------------------ dante


def test_dante_method_choice_and_refusals(server):
    blocked = closed_port()
    with peers.danted("none", block_port=blocked) as port:
        round_trip(Channel.socks5(port, server.port))
        for target, code in ((blocked, "2"), (closed_port(), "5")):
            with pytest.raises(ClientError) as caught:
                Channel.socks5(port, target)
            assert (caught.value.kind, caught.value.detail) == ("proxy", code)
    with peers.danted("username") as port:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
            sock.sendall(bytes([5, 4, 0, 1, 2, 128]))
            assert sock.recv(2) == b"\x05\x02"  # it chose user name and password
        with pytest.raises(ClientError) as caught:  # no such system user
            Channel.socks5(port, server.port, b"calder", b"s3cret")
        assert caught.value.kind == "auth-rejected"
    with peers.danted("username") as port:  # a client offering no method it takes
        with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
            sock.sendall(bytes([5, 1, 0]))
            assert sock.recv(2) == b"\x05\xff"


def test_dante_config_has_no_block_rule_unless_asked():
    assert "port = " not in peers.dante_config(1080, "none", None).split("internal")[1][20:]
    assert "port = 4242 }" in peers.dante_config(1080, "none", 4242)


# ------------------------------------------------------------ tinyproxy


def test_tinyproxy_connect_with_basic_authentication(server):
    with peers.tinyproxy(CREDENTIALS, [server.port]) as port:
        round_trip(Channel.http(port, server.port, "calder", "s3cret"))
        for user, password, target, status in (
                ("calder", "wrong", server.port, "401"),   # tinyproxy answers 401, not 407
                ("", "", server.port, "401"),
                ("calder", "s3cret", server.port + 1, "403"),  # not a ConnectPort
        ):
            with pytest.raises(ClientError) as caught:
                Channel.http(port, target, user, password)
            assert caught.value.kind == "proxy" and caught.value.detail.split()[1] == status


def test_tinyproxy_target_refused(server):
    refused = closed_port()
    with peers.tinyproxy(CREDENTIALS, [refused]) as port:
        with pytest.raises(ClientError) as caught:
            Channel.http(port, refused, "calder", "s3cret")
        assert caught.value.detail.split()[1] == "500"


@pytest.mark.parametrize("value", [b"two words", b"new\nline", b'quo"te', b"", b"hash#",
                                   "\u00e9".encode()])
def test_tinyproxy_credentials_cannot_add_configuration(tmp_path, value):
    with pytest.raises(ValueError):
        peers.tinyproxy_config(1, str(tmp_path), {"user": value, "password": b"p"}, [])
    with pytest.raises(ValueError):
        peers.tinyproxy_config(1, str(tmp_path), {"user": b"u", "password": value}, [])


def test_launcher_command_line_announces_and_stops(server, tmp_path):
    with started("peers", "microsocks", tmp_path=tmp_path) as launcher:
        round_trip(Channel.socks5(launcher.port, server.port))
    assert launcher.process.returncode == 0
    with pytest.raises(OSError):
        socket.create_connection(("127.0.0.1", launcher.port), timeout=2).close()


def test_peer_ends_when_its_launcher_is_killed(tmp_path):
    import os
    import signal
    import time
    with started("peers", "microsocks", tmp_path=tmp_path) as launcher:
        os.kill(launcher.process.pid, signal.SIGKILL)
        launcher.process.wait(10)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", launcher.port), timeout=1).close()
            except OSError:
                break
            time.sleep(0.05)
        else:
            raise AssertionError("microsocks still listens after its launcher was killed")
