import random

import pytest

from calder_testserver.protocol import (MessageType, Packet, Part, PartKind, ProtocolError,
                                        ReplySegment, RequestSegment, SegmentKind,
                                        decode_reply, decode_request, encode_reply,
                                        encode_request, patch_field)
from layout import packet_header, part_header, segment_header, put

BUFFER = 1 << 20  # a client's request buffer; the varpart size is 32 less


def client_request() -> bytes:
    """Two segments as a client with a 1 MiB buffer writes them."""
    vsize = BUFFER - 32
    seg1 = segment_header(24 + 32 + 24, 0, 2, 1, kind=1, byte13=2, byte14=1, byte15=0x20)
    p1 = part_header(3, 13, ((vsize - 24) & ~7) - 16, count=1) + b"SELECT 1 FROM" + bytes(3)
    p2 = part_header(45, 4, ((vsize - 56) & ~7) - 16, count=1) + (32).to_bytes(4, "little")
    p2 += bytes(4)
    seg2 = segment_header(24, 80, 0, 2, kind=1, byte13=67)
    body = seg1 + p1 + p2 + seg2
    return bytes(packet_header(7, 3, len(body), vsize, 2) + body)


CLIENT_PACKET = Packet([
    RequestSegment(MessageType.EXECUTEDIRECT,
                   [Part(PartKind.COMMAND, b"SELECT 1 FROM", 1),
                    Part(PartKind.FETCHSIZE, (32).to_bytes(4, "little"), 1)],
                   commit=1, command_options=0x20),
    RequestSegment(MessageType.COMMIT)], session_id=7, packet_count=3,
    varpart_size=BUFFER - 32)


def test_request_layout_matches_the_header_tables():
    data = client_request()
    assert encode_request(CLIENT_PACKET) == data
    decoded = decode_request(data)
    assert decoded == CLIENT_PACKET
    assert decoded.varpart_size == BUFFER - 32
    assert [p.buffer_size for p in decoded.segments[0].parts] == [
        ((BUFFER - 32 - 24) & ~7) - 16, ((BUFFER - 32 - 56) & ~7) - 16]
    assert decoded.segments[0].find(PartKind.FETCHSIZE).data == b"\x20\0\0\0"
    assert decoded.segments[1].find(PartKind.COMMAND) is None


def test_ping_request_of_56_bytes():
    ping = bytes(packet_header(0, 0, 24, 24, 1) + segment_header(24, 0, 0, 1, 1, 25))
    assert decode_request(ping) == Packet([RequestSegment(MessageType.PING)])
    assert encode_request(Packet([RequestSegment(MessageType.PING)])) == ping


def test_reply_layout_carries_the_function_code_in_bytes_14_and_15():
    reply = Packet([ReplySegment(-2, [Part(PartKind.ROWSAFFECTED, b"\1\0\0\0", 1, 0x01)]),
                    ReplySegment(11, [], SegmentKind.ERROR)], session_id=-1, packet_count=9)
    data = encode_reply(reply)
    seg1 = segment_header(48, 0, 1, 1, 2, 0, 0xFE, 0xFF)
    part = part_header(12, 4, 8, count=1, attributes=1) + b"\1\0\0\0" + bytes(4)
    seg2 = segment_header(24, 48, 0, 2, 5, 0, 11, 0)
    assert data == bytes(packet_header(-1, 9, 72, 72, 2) + seg1 + part + seg2)
    assert decode_reply(data) == reply


@pytest.mark.parametrize("count, small, big", [
    (0, 0, 0), (32766, 32766, 0), (32767, -1, 32767), (32768, -1, 32768),
    (2**31 - 1, -1, 2**31 - 1)])
def test_argument_count_in_16_bit_and_big_field(count, small, big):
    data = encode_reply(Packet([ReplySegment(0, [Part(PartKind.RESULTSETID, b"", count)])]))
    assert int.from_bytes(data[58:60], "little", signed=True) == small
    assert int.from_bytes(data[60:64], "little", signed=True) == big
    assert decode_reply(data).segments[0].parts[0].argument_count == count


def test_a_count_of_32767_in_the_16_bit_field_reads_as_such():
    # the incrementing writer leaves 32,767 in the 16-bit field
    data = bytearray(encode_reply(Packet([ReplySegment(0, [Part(PartKind.RESULTSETID)])])))
    put(data, 58, 2, 32767)
    assert decode_reply(bytes(data)).segments[0].parts[0].argument_count == 32767


def test_empty_packets():
    assert decode_reply(bytes(packet_header())) == Packet([])
    with pytest.raises(ProtocolError, match="shorter than"):
        decode_reply(bytes(31))


def test_part_data_is_padded_with_zeros_to_eight():
    data = encode_reply(Packet([ReplySegment(0, [Part(PartKind.COMMAND, b"x" * 13),
                                                 Part(PartKind.COMMAND, b"y" * 8)])]))
    assert len(data) == 32 + 24 + (16 + 16) + (16 + 8)
    assert data[56 + 16 + 13:56 + 32] == bytes(3)
    assert data[56 + 32] == PartKind.COMMAND


# One valid request and the field each malformed case breaks.
REQUEST = Packet([RequestSegment(MessageType.EXECUTE,
                                 [Part(PartKind.COMMAND, b"abc", 1), Part(PartKind.PARAMETERS)]),
                  RequestSegment(MessageType.COMMIT, [Part(PartKind.STATEMENTID, bytes(8), 1)])],
                 varpart_size=4096)
VALID = encode_request(REQUEST)
P0 = "segment[0].part[0]."


@pytest.mark.parametrize("path, value, message", [
    ("varpart_length", len(VALID) - 31, "bytes follow the header"),
    ("varpart_size", len(VALID) - 33, "below varpart length"),
    ("packet_options", 2, "compressed"),
    ("packet_options", 1, "unknown packet options"),
    ("reserved_23", 1, "reserved packet header"),
    ("reserved_28", 1, "reserved packet header"),
    ("compressed_varpart_length", 8, "uncompressed packet"),
    ("segment_count", 3, "segment 3: segment header needs 24 bytes"),
    ("segment_count", 1, "segments end at byte"),
    ("segment[0].length", 23, "segment length 23 outside"),
    ("segment[0].length", len(VALID), "segment length"),
    ("segment[1].offset", 0, "segment offset 0"),
    ("segment[1].number", 1, "segment number 1 in position 2"),
    ("segment[0].kind", SegmentKind.RETURN, "segment kind RETURN"),
    ("segment[0].reserved_16", 1, "reserved segment header"),
    ("segment[0].part_count", 0x8000, "32768 parts exceed"),
    ("segment[0].part_count", 3, "segment 1 part 3: part header needs 16"),
    ("segment[0].part_count", 1, "parts end 16 bytes earlier"),
    (P0 + "buffer_length", 25, "runs past the segment end"),
    (P0 + "buffer_length", -8, "buffer length -8"),
    (P0 + "buffer_size", 2, "buffer size 2 below buffer length 3"),
    (P0 + "buffer_size", 4096, "reaches past the varpart size"),
    (P0 + "argument_count", -2, "argument count -2 is negative"),
    (P0 + "big_argument_count", 5, "big argument count 5 beside"),
    ("segment[1].part[0].argument_count", -1, "big argument count 0 below 32767"),
])
def test_malformed_request(path, value, message):
    broken = patch_field(VALID, path, value)
    with pytest.raises(ProtocolError, match=message):
        decode_request(broken)


def test_malformed_request_bytes():
    data = bytearray(VALID)
    data[32 + 24 + 16 + 3] = 1  # first pad byte of the COMMAND part
    with pytest.raises(ProtocolError, match="pad bytes .* not zero"):
        decode_request(bytes(data))
    with pytest.raises(ProtocolError, match="bytes follow the header"):
        decode_request(VALID + bytes(8))


@pytest.mark.parametrize("path, value, message", [
    ("segment[0].kind", SegmentKind.CMD, "segment kind CMD"),
    ("segment[0].reserved_13", 4, "reserved byte 13"),
])
def test_malformed_reply(path, value, message):
    valid = encode_reply(Packet([ReplySegment(5, [Part(PartKind.RESULTSET, b"row", 1)])]))
    with pytest.raises(ProtocolError, match=message):
        decode_reply(patch_field(valid, path, value))


def test_encoder_refuses_what_the_frame_cannot_carry():
    with pytest.raises(ValueError, match="parts exceed"):
        encode_reply(Packet([ReplySegment(0, [Part(PartKind.COMMAND)] * 0x8000)]))
    with pytest.raises(ValueError, match="cannot hold"):
        encode_reply(Packet([RequestSegment(MessageType.PING)]))
    with pytest.raises(ValueError, match="function code"):
        encode_reply(Packet([ReplySegment(0x8000)]))
    with pytest.raises(ValueError, match="varpart size"):
        encode_request(Packet([RequestSegment(MessageType.PING)], varpart_size=8))


def test_any_damage_gives_protocol_error_and_nothing_else():
    rng = random.Random(1)
    for length in range(len(VALID)):
        with pytest.raises(ProtocolError):
            decode_request(VALID[:length])
    for _ in range(3000):
        data = bytearray(VALID)
        for _ in range(rng.randint(1, 3)):
            data[rng.randrange(len(data))] = rng.choice([0, 1, 0x7F, 0x80, 0xFF,
                                                         rng.randrange(256)])
        try:
            decode_request(bytes(data))
        except ProtocolError:
            pass
