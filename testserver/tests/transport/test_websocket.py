"""The WebSocket bridge (python3-websockets) and the fault peer (frames by
hand): each checked against the other side's independent implementation,
the suite's client against the library's server and the library's client
against the hand-made peer."""

import asyncio
import struct

import pytest
import websockets

from calder_testserver import peers, websocket_frames
from calder_testserver.serve import INITIALIZATION_REQUEST
from calder_testserver.testing.client import Channel, ClientError, request_packet
from calder_testserver.testing.processes import started
from calder_testserver.websocket_faults import parse_fault


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("serve")) as running:
        yield running


@pytest.fixture(scope="module")
def bridge(server, tmp_path_factory):
    with started("websocket_bridge", "--target-port", str(server.port), "--path", "/calder",
                 tmp_path=tmp_path_factory.mktemp("bridge")) as running:
        yield running


def exchange(channel: Channel, *texts: str, compress: bool = False) -> list[bytes]:
    replies = []
    for count, text in enumerate(texts):
        channel.send(request_packet(text.encode(), packet_count=count), compress=compress)
        replies.append(channel.receive())
    return replies


def test_bridge_carries_packets_as_frames(bridge):
    with Channel.websocket(bridge.port, "/calder", frame_limit=4 << 20) as channel:
        assert channel.open() == (4, 20, 4, 1)
        ping, sized, big = exchange(channel, "PING", "SIZE 20000 COMPRESS",
                                     "SIZE 2097152 PLAIN")
        frames = [f for f in channel.stream.frames if f.opcode == websocket_frames.BINARY]
    assert [len(f.payload) for f in frames] == [8, 56, channel.last_wire_length or
                                                len(frames[2].payload), 2097152]
    assert len(ping) == 56 and len(sized) == 20000 and len(big) == 2097152
    assert len(frames[2].payload) < 20000  # it came compressed, in one frame


def test_bridge_takes_compressed_requests(bridge):
    with Channel.websocket(bridge.port, "/calder") as channel:
        channel.open()
        packet = request_packet(b"REPORT", extra=bytes(50000))
        assert channel.send(packet, compress=True) < len(packet)
        report = channel.receive()
    assert b"compressed=1" in report and f"length={len(packet)}".encode() in report


def test_bridge_refuses_other_paths(bridge):
    with pytest.raises(ClientError) as caught:
        Channel.websocket(bridge.port, "/elsewhere")
    assert (caught.value.kind, caught.value.detail) == ("websocket-status", "404")


def test_bridge_in_chunks_and_a_server_that_cuts(server, tmp_path):
    with started("websocket_bridge", "--target-port", str(server.port), "--framing", "chunk",
                 tmp_path=tmp_path) as running:
        with Channel.websocket(running.port) as channel:
            channel.open()
            assert len(exchange(channel, "SIZE 300000 PLAIN")[0]) == 300000
            channel.send(request_packet(b"SIZE 5000 CUT 100"))
            with pytest.raises(ClientError) as caught:
                channel.receive()
    assert caught.value.kind == "disconnect"
    assert sum(len(f.payload) for f in channel.stream.frames
               if f.opcode == websocket_frames.BINARY) == 8 + 300000 + 100


def test_bridge_through_an_http_connect_tunnel(bridge):
    credentials = {"user": b"calder", "password": b"s3cret"}
    with peers.tinyproxy(credentials, [bridge.port]) as proxy:
        with Channel.websocket(bridge.port, "/calder", proxy_port=proxy, user="calder",
                               password="s3cret") as channel:
            assert channel.open() == (4, 20, 4, 1)
            assert [len(r) for r in exchange(channel, "PING", "SIZE 30000")] == [56, 30000]
        with pytest.raises(ClientError) as caught:
            Channel.websocket(bridge.port, "/calder", proxy_port=proxy, user="calder")
        assert caught.value.kind == "proxy"


# ------------------------------------------------------------ the fault peer


async def library_client(port: int) -> list[bytes]:
    async with websockets.connect(f"ws://127.0.0.1:{port}/x", compression=None) as ws:
        await ws.send(INITIALIZATION_REQUEST)
        received = [await ws.recv()]
        await ws.send(request_packet(b"SIZE 70000 PLAIN"))
        received.append(await ws.recv())
        return received


def test_fault_peer_speaks_websocket_to_the_library(tmp_path):
    with started("websocket_faults", "--fault", "none", tmp_path=tmp_path) as peer:
        init, reply = asyncio.run(library_client(peer.port))
    assert init == bytes.fromhex("0414000401000000") and len(reply) == 70000


@pytest.mark.parametrize("code", ["200", "403", "426"])
def test_fault_peer_answers_other_than_101(tmp_path, code):
    with started("websocket_faults", "--fault", "status", code, tmp_path=tmp_path) as peer:
        with pytest.raises(ClientError) as caught:
            Channel.websocket(peer.port)
        with pytest.raises(websockets.exceptions.InvalidStatusCode):
            asyncio.run(library_client(peer.port))
    assert (caught.value.kind, caught.value.detail) == ("websocket-status", code)


def test_fault_peer_empty_frames_are_frames(tmp_path):
    with started("websocket_faults", "--fault", "empty-frame", tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port) as channel:
            channel.open()
            assert [len(r) for r in exchange(channel, "PING", "SIZE 100")] == [56, 100]
    assert [len(f.payload) for f in channel.stream.frames] == [0, 8, 0, 56, 0, 100]


@pytest.mark.parametrize("kind, opcodes", [
    ("fragmented", [(2, False), (0, True)] * 3),
    ("text", [(1, True)] * 3),
])
def test_fault_peer_fragments_and_text_frames(tmp_path, kind, opcodes):
    with started("websocket_faults", "--fault", kind, tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port) as channel:
            channel.open()
            assert [len(r) for r in exchange(channel, "PING", "SIZE 100")] == [56, 100]
    assert [(f.opcode, f.fin) for f in channel.stream.frames] == opcodes


def test_fault_peer_oversized_frame(tmp_path):
    with started("websocket_faults", "--fault", "oversized", str((1 << 20) + 8),
                 tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port, frame_limit=1 << 20) as channel:
            channel.open()
            with pytest.raises(ClientError) as caught:
                exchange(channel, "PING")
        assert caught.value.kind == "frame-too-large"
        with Channel.websocket(peer.port, frame_limit=2 << 20) as channel:
            channel.open()
            assert len(exchange(channel, "PING")[0]) == (1 << 20) + 8


def test_fault_peer_flood_sends_copies_of_the_first_reply(tmp_path):
    with started("websocket_faults", "--fault", "flood", "5", tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port) as channel:
            channel.open()
            first = exchange(channel, "SIZE 1000")[0]
            copies = [channel.receive() for _ in range(4)]
            later = exchange(channel, "PING")[0]
    assert len(first) == 1000 and copies == [first] * 4 and len(later) == 56
    assert [len(f.payload) for f in channel.stream.frames] == [8] + [1000] * 5 + [56]


def test_fault_peer_close_frame(tmp_path):
    with started("websocket_faults", "--fault", "close", tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port) as channel:
            channel.open()
            with pytest.raises(ClientError) as caught:
                exchange(channel, "PING")
        assert caught.value.kind == "disconnect"
        assert channel.stream.frames[-1].payload == struct.pack(">H", 1000)
        closes = peer.wait_for_event("ws-frame-received",
                                     where=lambda e: e["opcode"] == websocket_frames.CLOSE)
    assert closes[-1]["opcode"] == websocket_frames.CLOSE


@pytest.mark.parametrize("payload, pong", [("0102030405", "0102030405"), ("", "00")])
def test_fault_peer_ping_and_the_pong_it_sees(tmp_path, payload, pong):
    with started("websocket_faults", "--fault", "ping", payload, tmp_path=tmp_path) as peer:
        with Channel.websocket(peer.port) as channel:
            channel.open()
            exchange(channel, "PING")
            channel.stream.sock.sendall(websocket_frames.encode(websocket_frames.PING, b"\x07"))
            exchange(channel, "PING")
        received = [e for e in peer.wait_for_event("ws-frame-received",
                                                   where=lambda e: e["opcode"] == 9)
                    if e["opcode"] in (websocket_frames.PING, websocket_frames.PONG)]
    assert [(e["opcode"], e["payload"]) for e in received] == [
        (websocket_frames.PONG, pong), (websocket_frames.PING, "07")]
    assert [f.payload for f in channel.stream.frames
            if f.opcode == websocket_frames.PONG] == [b"\x07"]


@pytest.mark.parametrize("words", [["status"], ["none", "1"], ["oversized", "x"], ["flood"],
                                   ["loud"]])
def test_fault_words_that_are_refused(words):
    with pytest.raises(ValueError):
        parse_fault(words)


@pytest.mark.parametrize("length", [0, 1, 125, 126, 65535, 65536, 70000])
@pytest.mark.parametrize("mask", [True, False])
def test_frames_round_trip_at_every_length_field(length, mask):
    payload = bytes(i % 256 for i in range(length))
    frame = websocket_frames.encode(websocket_frames.BINARY, payload, mask=mask)
    stream = bytearray(frame)

    def take(n):
        data = bytes(stream[:n])
        del stream[:n]
        return data

    assert websocket_frames.read(take) == websocket_frames.Frame(True, 2, payload)
    assert not stream
