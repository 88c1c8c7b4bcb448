"""The test server over real sockets: the initialization exchange, requests
and their replies, compression both ways, the catalogue, the faults a test
can ask for, and the bounded lifetime of the process."""

import argparse
import contextlib
import hashlib
import json
import socket
import sqlite3
import struct
import subprocess
import threading
import time
import types

import pytest

from calder_testserver import compression
from calder_testserver.commands import REFUSED_CODE, CommandError, fill, parse
from calder_testserver.protocol import (MessageType, catalogue, decode_error_part, decode_reply,
                                        patch_field, read_reply)
from calder_testserver.serve import Session, server_arguments, session_state
from calder_testserver.serving import (EventLog, common_arguments, listen, recv_exactly,
                                       serve_connections)
from calder_testserver.sql_session import SqlSession
from calder_testserver.sql_text import SERVER_FAULT
from calder_testserver.testing.client import Channel, ClientError, request_packet
from calder_testserver.testing.processes import started, stop
from calder_testserver.testing.sql_client import SqlClient


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("serve")) as running:
        yield running


def opened(port: int, **kw) -> Channel:
    channel = Channel.tcp(port, **kw)
    channel.open()
    return channel


def command(channel: Channel, text: str, count: int = 0, compress: bool = False, **kw) -> bytes:
    channel.send(request_packet(text.encode(), packet_count=count, **kw), compress=compress)
    return channel.receive()


def report_of(reply: bytes) -> dict:
    text = read_reply(reply).segments[0].parts[0].data.decode()
    return dict(item.split("=") for item in text.split())


def error_of(reply: bytes):
    (entry,) = decode_error_part(decode_reply(reply).segments[0].parts[0])
    return entry


# ------------------------------------------------------------ initialization


def test_initialization_reply_default_values(server):
    with Channel.tcp(server.port) as channel:
        assert channel.open() == (4, 20, 4, 1)


@pytest.mark.parametrize("options, expected", [
    (["--init-reply", "FFFFFFFFFFFF0000"], (255, 65535, 255, 65535)),
    (["--init-reply", "0102030405060708"], (1, 0x0302, 4, 0x0605)),
])
def test_initialization_reply_is_chosen(tmp_path, options, expected):
    with started("serve", *options, tmp_path=tmp_path) as running:
        with Channel.tcp(running.port) as channel:
            assert channel.open() == expected


@pytest.mark.parametrize("options, fails_in", [
    (["--init-reply", "", "--init-then", "close"], "open"),
    (["--init-reply", "0414", "--init-then", "close"], "open"),
    (["--init-reply", "", "--init-then", "stall"], "open"),
    (["--init-then", "close"], "receive"),
    (["--init-then", "stall"], "receive"),
])
def test_initialization_faults(tmp_path, options, fails_in):
    with started("serve", *options, tmp_path=tmp_path) as running:
        with Channel.tcp(running.port, timeout=0.5) as channel:
            with pytest.raises(ClientError) as caught:
                channel.open()
                assert fails_in == "receive"
                command(channel, "PING")
    assert caught.value.kind == ("timeout" if "stall" in options else "shutdown")


def test_wrong_initialization_request_closes_without_answer(server):
    with socket.create_connection(("127.0.0.1", server.port), timeout=5) as sock:
        sock.sendall(bytes.fromhex("FFFFFFFF04001404000100010100"))
        assert sock.recv(100) == b""
    assert server.wait_for_event("init-mismatch")[-1]["received"].endswith("0100")


# ------------------------------------------------------------ requests


def test_ping_message_and_command_get_an_empty_segment(server):
    with opened(server.port) as channel:
        channel.send(request_packet(message_type=MessageType.PING))
        ping = channel.receive()
        assert command(channel, "ping", count=1) == patch_field(ping, "packet_count", 1)
    reading = read_reply(ping)
    assert len(ping) == 56 and reading.segments[0].function_code == 0


def test_reply_echoes_session_id_and_packet_count(server):
    with opened(server.port) as channel:
        command(channel, "PING")  # the first reply: session 0, count 0
        reply = command(channel, "PING", count=7, session_id=0x1122334455667788)
    assert struct.unpack_from("<qi", reply) == (0x1122334455667788, 7)


@pytest.mark.parametrize("length, compress, compressed", [
    (104, True, False),
    (10232, True, False),   # below 10,240 bytes (requests are whole multiples of 8)
    (10240, True, True),
    (10240, False, False),
    (10248, True, True),
    ((1 << 20) + 96, True, True),
])
def test_requests_compressed_by_the_client_are_decoded(server, length, compress, compressed):
    # 96 bytes: packet, segment and two part headers and the padded command
    extra = length - 96
    packet = request_packet(b"REPORT", extra=bytes(i % 7 for i in range(extra)))
    assert len(packet) == length
    with opened(server.port) as channel:
        wire = channel.send(packet, compress=compress)
        report = report_of(channel.receive())
    assert (wire < length) == compressed
    assert report["compressed"] == str(int(compressed))
    assert int(report["wire"]) == wire and int(report["length"]) == len(packet)
    assert report["sha256"] == hashlib.sha256(packet).hexdigest()
    assert report["type"] == str(MessageType.EXECUTEDIRECT) and report["segments"] == "1"


def test_incompressible_request_goes_plain(server):
    import random
    packet = request_packet(b"REPORT", extra=random.Random(1).randbytes(20000))
    with opened(server.port) as channel:
        assert channel.send(packet, compress=True) == len(packet)
        assert report_of(channel.receive())["compressed"] == "0"


@pytest.mark.parametrize("size", [72, 10232, 10239, 10240, 10241, 10248, 1 << 20])
@pytest.mark.parametrize("fill_kind", ["ZERO", "COUNT"])
def test_sized_replies_plain_and_compressed(server, size, fill_kind):
    with opened(server.port) as channel:
        plain = command(channel, f"SIZE {size} FILL {fill_kind} PLAIN")
        assert channel.last_wire_length == 0
        forced = command(channel, f"SIZE {size} FILL {fill_kind} COMPRESS")
        forced_wire = channel.last_wire_length
        auto = command(channel, f"SIZE {size} FILL {fill_kind}")  # the default rule
        auto_wire = channel.last_wire_length
    assert len(plain) == size
    reading = read_reply(plain)
    assert reading.segments[0].parts[0].data == fill(fill_kind, size - 72)
    assert forced == plain == auto
    assert 0 < forced_wire < size
    assert auto_wire == (forced_wire if size >= 10240 else 0)


def test_random_fill_is_stable_and_does_not_compress(server):
    with opened(server.port) as channel:
        first = command(channel, "SIZE 20000 FILL RANDOM AUTO")
        assert channel.last_wire_length == 0
        assert command(channel, "size 20000 fill random") == first


def test_server_option_sends_replies_plain(tmp_path):
    with started("serve", "--plain-replies", tmp_path=tmp_path) as running:
        with opened(running.port) as channel:
            command(channel, "SIZE 10240")
            assert channel.last_wire_length == 0
            command(channel, "SIZE 10240 AUTO")
            assert 0 < channel.last_wire_length < 10240 * 95 // 100
            command(channel, "SIZE 10239 AUTO")
            assert channel.last_wire_length == 0


def test_catalogue_replies_go_as_they_stand_unless_asked(server):
    data = catalogue()["result_set_big_argument_count"]
    assert len(data) > 10240
    with opened(server.port) as channel:
        command(channel, "PING")
        assert command(channel, "REPLY result_set_big_argument_count") == data
        assert channel.last_wire_length == 0
        assert command(channel, "REPLY result_set_big_argument_count AUTO") == data
        assert 0 < channel.last_wire_length < len(data)


@pytest.mark.parametrize("kind, error", [
    ("equal", "too-large"), ("zero", "too-large"), ("above", "too-large"),
    ("short", "decompress"), ("corrupt", "decompress"), ("huge", "too-large"),
    ("long", "decompress"),
])
def test_broken_compressed_replies(server, kind, error):
    with opened(server.port) as channel:
        command(channel, "PING")
        with pytest.raises(ClientError) as caught:
            command(channel, f"SIZE 20000 BADCOMPRESS {kind}")
    assert caught.value.kind == error


def test_every_catalogue_reply_arrives_as_it_stands(server):
    with opened(server.port) as channel:
        command(channel, "PING")
        sock = channel.stream.sock
        for count, (name, data) in enumerate(catalogue().items(), start=1):
            channel.send(request_packet(f"REPLY {name}".encode(), packet_count=count))
            assert recv_exactly(sock, len(data)) == data, name


def test_catalogue_reply_with_session_and_count(server):
    with opened(server.port) as channel:
        reply = command(channel, "REPLY error_single SESSION 0 COUNT 0")
    data = catalogue()["error_single"]
    assert reply[12:] == data[12:] and struct.unpack_from("<qi", reply) == (0, 0)


# ------------------------------------------------------------ faults


def test_first_reply_check(server):
    with opened(server.port) as channel:
        with pytest.raises(ClientError) as caught:
            command(channel, "PING SESSION 1")
        assert caught.value.kind == "not-calder-server"
    with opened(server.port) as channel:
        command(channel, "PING")
        assert struct.unpack_from("<q", command(channel, "PING SESSION 1"))[0] == 1


@pytest.mark.parametrize("text", ["SIZE 100 SKIP 1", "SIZE 100 SKIP 3 BODY 17",
                                  "SIZE 20000 COMPRESS SKIP 2 BODY 8"])
def test_skipped_packets_come_first(server, text):
    with opened(server.port) as channel:
        sock = channel.stream.sock
        channel.send(request_packet(text.encode()))
        plan = parse(text)
        for _ in range(plan.skip):
            header = recv_exactly(sock, 56)
            assert struct.unpack_from("<h", header, 46)[0] == 17
            assert struct.unpack_from("<I", header, 12)[0] == 24 + plan.skip_body
            assert recv_exactly(sock, plan.skip_body) == bytes(plan.skip_body)
        channel.first_checked = True
        assert len(channel.receive()) == plan.size
        assert len(command(channel, "SIZE 100 SKIP 2 BODY 5")) == 100  # drained


@pytest.mark.parametrize("size", [2147483647, 2147483648, 4294967327])
def test_header_of_a_reply_larger_than_any_limit(server, size):
    with opened(server.port) as channel:
        command(channel, "PING")
        channel.send(request_packet(f"SIZE {size} CUT 100".encode()))
        sock = channel.stream.sock
        data = recv_exactly(sock, 200)
        assert sock.recv(1) == b""
    assert len(data) == 100 and struct.unpack_from("<I", data, 12)[0] == size - 32
    assert data[72:] == fill("COUNT", 28)


def test_cut_reply_then_close(server):
    with opened(server.port) as channel:
        channel.send(request_packet(b"SIZE 5000 CUT 100"))
        sock = channel.stream.sock
        assert len(recv_exactly(sock, 5000)) == 100
        assert sock.recv(1) == b""


@pytest.mark.parametrize("text", ["CLOSE", "PING CLOSE", "STALL 100"])
def test_server_closes(server, text):
    with opened(server.port) as channel:
        channel.send(request_packet(text.encode()))
        sock = channel.stream.sock
        received = recv_exactly(sock, 1000)
    assert len(received) == (56 if text == "PING CLOSE" else 0)


def test_stall_outlasts_a_receive_time_out(server):
    with opened(server.port, timeout=0.3) as channel:
        channel.send(request_packet(b"STALL"))
        started_at = time.monotonic()
        with pytest.raises(ClientError) as caught:
            channel.receive()
        assert caught.value.kind == "timeout"
        assert time.monotonic() - started_at < 5


@pytest.mark.parametrize("text", ["SIZE 3000 PIECES 7", "SIZE 3000 DELAY 50",
                                  "SIZE 30000 COMPRESS PIECES 100"])
def test_slow_replies_arrive_whole(server, text):
    with opened(server.port) as channel:
        assert len(command(channel, text)) == parse(text).size


# ------------------------------------------------------------ refusals


@pytest.mark.parametrize("text, reason", [
    ("BOGUS", "unknown command"), ("SIZE", "needs a number"), ("SIZE 71", "outside 72.."),
    ("SIZE 4294967328", "outside 72.."), ("SIZE 268435457", "needs CUT"),
    ("SIZE 268435457 CUT 268435457", "needs CUT"), ("SIZE 300000000 CUT 56 AUTO", "needs CUT"),
    ("SIZE 100 FILL BLUE", "not one of"), ("REPLY no_such", "no reply named"),
    ("PING WIBBLE", "unknown modifier"), ("STALL 5 CLOSE", "takes no modifiers"),
    ("", "empty command"),
])
def test_commands_the_server_refuses(server, text, reason):
    with opened(server.port) as channel:
        entry = error_of(command(channel, text))
        assert entry.code == REFUSED_CODE and reason in entry.text.decode()
        assert len(command(channel, "PING", count=1)) == 56  # the connection goes on
    with pytest.raises(CommandError):
        parse(text)


def test_malformed_and_badly_compressed_requests_are_refused(server):
    good = request_packet(b"PING", extra=bytes(20000))
    broken = patch_field(good, "segment[0].part[0].buffer_length", 9)
    with opened(server.port) as channel:
        channel.send(broken)
        assert error_of(channel.receive()).code == REFUSED_CODE
        bad_block = compression.compress(good)
        bad_block = bad_block[:24] + struct.pack("<I", len(good) - 32 + 8) + bad_block[28:]
        channel.send(bad_block)
        assert b"compressed request" in error_of(channel.receive()).text
        assert len(command(channel, "PING")) == 56


# ------------------------------------------------------------ faults of the server itself


@contextlib.contextmanager
def served_here(log_path):
    """The server in this process, so that a test can break a part of it: its port."""
    parser = server_arguments(common_arguments(argparse.ArgumentParser()))
    args = parser.parse_args([])
    life = types.SimpleNamespace(stopped=threading.Event())
    log = EventLog(str(log_path))
    with session_state(args, parser):
        listener = listen()
        thread = threading.Thread(target=serve_connections, args=(
            listener, life, lambda sock, number: Session(sock, number, args, life.stopped,
                                                         log).run(), log))
        thread.start()
        try:
            yield listener.getsockname()[1]
        finally:
            life.stopped.set()
            thread.join(10)
            log.close()


def test_a_fault_of_the_server_is_an_error_reply_and_the_session_goes_on(tmp_path,
                                                                         monkeypatch):
    execute = SqlSession.execute

    def breaking(session, text, auto_commit):
        if text == "DELETE FROM BROKEN":
            raise sqlite3.OperationalError("database is locked")
        return execute(session, text, auto_commit)

    monkeypatch.setattr(SqlSession, "execute", breaking)
    log_path = tmp_path / "serve.log"
    with served_here(log_path) as port, SqlClient.tcp(port) as client:
        failed = client.execute("DELETE FROM BROKEN", auto_commit=True)
        assert (failed.kind, failed.function_code, failed.error.code, failed.error.text) == \
            (5, 0, SERVER_FAULT, b"fault of the test server: "
                                 b"OperationalError('database is locked')")
        assert client.execute("CREATE TABLE T (X INT)", auto_commit=True).error is None
        assert client.rows("SELECT COUNT(*) FROM T") == [[0]]
    events = [json.loads(line) for line in log_path.read_text().splitlines()]
    (fault,) = [e for e in events if e["event"] == "request-failed"]
    assert "sqlite3.OperationalError: database is locked" in fault["traceback"]
    assert not [e for e in events if e["event"] == "connection-failed"]


# ------------------------------------------------------------ the process


def test_lifetime_ends_the_process(tmp_path):
    with started("serve", tmp_path=tmp_path, lifetime=0.5) as running:
        assert running.process.wait(10) == 0
        assert running.process.stdout.readline() == f"{running.port}\n".encode()


def test_sigterm_and_stdin_eof_end_the_process(tmp_path):
    with started("serve", tmp_path=tmp_path / "term") as running:
        assert stop(running.process) == 0
    with started("serve", "--exit-on-stdin-eof", tmp_path=tmp_path / "eof",
                 stdin=subprocess.PIPE) as running:
        running.process.stdin.close()
        assert running.process.wait(10) == 0


def test_only_loopback_is_served(tmp_path):
    from calder_testserver.testing.processes import environment
    done = subprocess.run(["/usr/bin/python3", "-m", "calder_testserver.serve", "--host",
                           "0.0.0.0", "--lifetime", "1"], capture_output=True, timeout=30,
                          env=environment(), cwd=tmp_path)
    assert done.returncode != 0 and b"not a loopback address" in done.stderr


def test_the_log_shows_each_request_as_it_came(tmp_path):
    packet = request_packet(b"REPORT", extra=bytes(30000))
    with started("serve", tmp_path=tmp_path) as running:
        with opened(running.port) as channel:
            channel.send(packet, compress=True)
            channel.receive()
            channel.send(patch_field(packet, "segment[0].part[0].buffer_length", 9))
            channel.receive()
        first, second = running.wait_for_event("request", where=lambda e: e["length"] == len(packet)
                                               and not e["compressed"])
    wire_header = bytes.fromhex(first["wire_header"])
    assert first["compressed"] and first["wire"] < len(packet)
    assert bytes.fromhex(first["header"]) == packet[:56]
    # the compressed header differs only in the three fields compression sets
    assert wire_header[:12] + wire_header[16:22] + wire_header[23:24] + wire_header[28:] == \
        packet[:12] + packet[16:22] + packet[23:24] + packet[28:56]
    assert struct.unpack_from("<I", wire_header, 12)[0] == first["wire"] - 32
    assert struct.unpack_from("<I", wire_header, 24)[0] == len(packet) - 32
    # a refused request is logged as it came too
    assert not second["compressed"] and second["wire"] == len(packet)
    assert running.log_events("refused")


def test_a_log_line_still_being_written_is_not_read_yet(tmp_path):
    """The server writes its event log while a test reads it: a last line
    without its end (cut inside a character, too) is left for the next
    read."""
    from calder_testserver.testing.processes import Started
    log = tmp_path / "events"
    whole = json.dumps({"event": "accepted"}).encode() + b"\n"
    cut = json.dumps({"event": "closed", "user": "J\u00fcrgen"}, ensure_ascii=False).encode()
    reader = Started(None, 0, log)
    for length in range(len(cut)):
        log.write_bytes(whole + cut[:length])
        assert [e["event"] for e in reader.log_events()] == ["accepted"], length
    log.write_bytes(whole + cut + b"\n")
    assert [e["event"] for e in reader.log_events()] == ["accepted", "closed"]
