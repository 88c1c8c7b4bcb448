"""The capture file reader: a session captured against the test server reads
back with the same packets, and every way a file can break the format is
named with its record."""

import hashlib
import struct
import subprocess
import sys

import pytest

from calder_testserver import compression
from calder_testserver.capture_file import (END_OF_HEADER, RECV_TITLE, SEND_TITLE,
                                            CaptureError, read_capture)
from calder_testserver.commands import sized_reply
from calder_testserver.serve import INITIALIZATION_REQUEST
from calder_testserver.testing.client import Channel, request_packet
from calder_testserver.testing.processes import PACKAGE_ROOT, environment, started

VERSION = b"1.0.0\0"


def record(data: bytes) -> bytes:
    return struct.pack("<i", len(data)) + data


def write(base, send_records, recv_records) -> None:
    for suffix, items in (("_send.bin", send_records), ("_recv.bin", recv_records)):
        with open(f"{base}{suffix}", "wb") as out:
            out.write(b"".join(r.raw if isinstance(r, Raw) else record(r) for r in items))


class Raw:
    """Bytes written as they stand, not as a record."""

    def __init__(self, raw: bytes):
        self.raw = raw


REQUEST = request_packet(b"PING")
REPLY = sized_reply(200, "COUNT", 0, 0)
BIG = sized_reply(30000, "ZERO", 0, 1)
BIG_WIRE = compression.compress(BIG)
SKIPPED = bytes(REPLY[:46]) + struct.pack("<h", 17) + bytes(REPLY[48:56])
SKIPPED = SKIPPED[:12] + struct.pack("<I", 24) + SKIPPED[16:]
SEND = [SEND_TITLE, VERSION, END_OF_HEADER, INITIALIZATION_REQUEST, REQUEST]
RECV = [RECV_TITLE, VERSION, END_OF_HEADER, bytes(8), REPLY[:56], REPLY[56:]]


def test_a_well_formed_pair(tmp_path):
    base = str(tmp_path / "t")
    write(base, SEND + [REQUEST], RECV + [SKIPPED, BIG_WIRE[:56], BIG_WIRE[56:], REPLY[:56]])
    capture = read_capture(base)
    assert capture.version == VERSION and capture.requests == [REQUEST, REQUEST]
    assert [r.packet for r in capture.replies] == [REPLY, None, BIG, None]
    assert [r.skipped for r in capture.replies] == [False, True, False, False]
    assert capture.replies[2].compressed


@pytest.mark.parametrize("send, recv, where", [
    ([Raw(b"\x03\x00")], RECV, "t_send.bin record 1: 2 bytes where a length"),
    ([Raw(struct.pack("<i", 99) + b"abc")], RECV, "t_send.bin record 1: length 99"),
    ([Raw(struct.pack("<i", -1))], RECV, "t_send.bin record 1: length -1"),
    ([b"Request Packets"] + SEND[1:], RECV, "t_send.bin record 1: b'Request Packets'"),
    (SEND[:1] + [b"1.0"] + SEND[2:], RECV, "t_send.bin record 2: the version"),
    (SEND[:2] + [b"End of Header"] + SEND[3:], RECV, "t_send.bin record 3"),
    (SEND[:2], RECV, "t_send.bin record 3: the file ends"),
    (SEND[:3], RECV, "t_send.bin record 4: no initialization request"),
    (SEND[:3] + [INITIALIZATION_REQUEST[:-1] + b"\0"], RECV, "t_send.bin record 4: init"),
    (SEND + [REQUEST[:-8]], RECV, "t_send.bin record 6: varpart length announces"),
    (SEND + [compression.compress(request_packet(b"P", extra=bytes(20000)))], RECV,
     "t_send.bin record 6: request recorded compressed"),
    (SEND, [RECV_TITLE, b"2.0\0"] + RECV[2:], "t_recv.bin record 2: version differs"),
    (SEND, RECV[:3], "t_recv.bin record 4: no 8-byte"),
    (SEND, RECV[:3] + [bytes(7)], "t_recv.bin record 4: no 8-byte"),
    (SEND, RECV + [REPLY[:55]], "t_recv.bin record 7: reply header record of 55"),
    (SEND, RECV + [REPLY[:56], REPLY[56:-1]], "t_recv.bin record 8: body of 143 bytes"),
    (SEND, RECV + [REPLY[:12] + struct.pack("<I", 16) + REPLY[16:56]],
     "t_recv.bin record 7: varpart length 16"),
    (SEND, RECV + [BIG_WIRE[:56], b"\x0f\xff\xff" + BIG_WIRE[59:]],
     "t_recv.bin record 8: block does not decompress"),
])
def test_broken_files_name_their_record(tmp_path, send, recv, where):
    base = str(tmp_path / "t")
    write(base, send, recv)
    with pytest.raises(CaptureError) as caught:
        read_capture(base)
    assert str(caught.value).startswith(where)


def test_a_session_captured_against_the_server(tmp_path):
    base = str(tmp_path / "session")
    with started("serve", tmp_path=tmp_path) as server:
        with Channel.tcp(server.port, capture=base) as channel:
            channel.open()
            sent, received = [], []
            for count, (text, compress) in enumerate([
                    ("PING", False), ("SIZE 30000 COMPRESS SKIP 1", False),
                    ("REPORT", True), ("SIZE 100 SKIP 1 BODY 16", False)]):
                packet = request_packet(text.encode(), packet_count=count,
                                        extra=bytes(20000) if compress else b"")
                sent.append(packet)
                channel.send(packet, compress=compress)
                received.append(channel.receive())
    capture = read_capture(base)
    assert capture.requests == sent
    assert capture.initialization_reply == bytes.fromhex("0414000401000000")
    assert [r.packet for r in capture.replies if not r.skipped] == received
    assert [(r.skipped, r.compressed) for r in capture.replies] == [
        (False, False), (True, False), (False, True), (False, False), (True, False),
        (False, False)]
    assert capture.modes == {"send": 0o600, "recv": 0o600}

    done = subprocess.run([sys.executable, "-m", "calder_testserver.capture_file", base],
                          capture_output=True, text=True, timeout=60, env=environment(),
                          cwd=PACKAGE_ROOT)
    lines = done.stdout.splitlines()
    assert done.returncode == 0 and lines[-1] == "end"
    assert lines[:2] == ["version calder testserver client", "mode send 0600 recv 0600"]
    assert lines[2].startswith("request 1 length 80 count 0 segments 1 type 2 sha256 "
                               + hashlib.sha256(sent[0]).hexdigest())
    assert "reply 2 skipped" in lines
    assert any(line.startswith("reply 5 length 72 count 3 compressed 0 wire 72 ") and
               line.endswith(" skipped") for line in lines)


def test_command_line_reports_the_first_error(tmp_path):
    base = str(tmp_path / "t")
    write(base, SEND[:2], RECV)
    done = subprocess.run([sys.executable, "-m", "calder_testserver.capture_file", base],
                          capture_output=True, text=True, timeout=60, env=environment(),
                          cwd=PACKAGE_ROOT)
    assert done.returncode == 1
    assert done.stdout == "error t_send.bin record 3: the file ends inside its three " \
                          "header records\n"
