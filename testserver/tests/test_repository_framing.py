"""The framed messages of the repository procedure: the layouts a request's
writer makes, read back unchanged, and every malformed frame refused with
its reason, checked against frames built here with struct."""

import struct

import pytest

from calder_testserver.repository.framing import (FramingError, Message, frame, frame_pairs,
                                                  unframe)


def framed(count: int, json_text: bytes, *parts: bytes, json_length: int | None = None) -> bytes:
    length = len(json_text) if json_length is None else json_length
    return b"repoV2" + struct.pack("<ii", count, length) + json_text + b"".join(parts)


def part(data: bytes) -> bytes:
    return struct.pack("<i", len(data)) + data


@pytest.mark.parametrize("message, expected", [
    (Message(b"{}"), b"repoV2\x01\x00\x00\x00\x02\x00\x00\x00{}"),
    (Message(b"{}", texts=[b"abc"]), framed(3, b"{}", part(b"abc"), part(b""))),
    (Message(b"{}", binaries=[b"\x00\xff"]), framed(3, b"{}", part(b""), part(b"\x00\xff"))),
    (Message(b"{}", [b"t"], [b"b"]),
     framed(5, b"{}", part(b"t"), part(b""), part(b""), part(b"b"))),
])
def test_frames_as_the_request_writer_does(message, expected):
    assert frame(message) == expected


def test_reads_back_every_byte_and_pairs_keep_their_empty_halves():
    json_text = '{"n":"größe\\u0000"}'.encode() + b"\x00\xfe"
    message = unframe(frame(Message(json_text, [b"", "ä".encode()], [b"\x00" * 3])))
    assert message == Message(json_text, [b"", "ä".encode(), b""], [b"", b"", b"\x00" * 3])
    assert unframe(frame_pairs(b"{}", [(b"a", b"\x01"), (b"", b"")])) == \
        Message(b"{}", [b"a", b""], [b"\x01", b""])


@pytest.mark.parametrize("data, reason", [
    (b"repoV2" + b"\x01\x00\x00\x00" + b"\x00\x00\x00\x00", "Invalid size: 14"),
    (b"", "Invalid size: 0"),
    (b"repoV1" + struct.pack("<ii", 1, 2) + b"{}", "Invalid message"),
    (framed(0, b"{}"), "No attachment"),
    (framed(-1, b"{}"), "No attachment"),
    (framed(1, b"{}", json_length=3), "the JSON text: 3 bytes at offset 14 run past the end"),
    (framed(1, b"{}", json_length=-2), "the JSON text: negative length -2"),
    (framed(3, b"{}", part(b"abc")), "attachment 2 of 2 lies past the end"),
    (framed(3, b"{}", part(b"abc"), b"\x05\x00\x00\x00ab"),
     "attachment 2: 5 bytes at offset 27 run past the end"),
    (framed(3, b"{}", part(b"abc"), struct.pack("<i", -1)), "attachment 2: negative length -1"),
    (framed(2, b"{}", part(b"a"), part(b"b")), "5 bytes after the last attachment"),
    (framed(1, b"{}", b"\x00"), "1 bytes after the last attachment"),
    (framed(5, b"{}", part(b"a"), part(b"")), "attachment 3 of 4 lies past the end"),
])
def test_refuses_malformed_frames(data, reason):
    with pytest.raises(FramingError) as refused:
        unframe(data)
    assert str(refused.value).startswith(reason)


def test_an_even_count_reads_a_last_text_part_alone():
    assert unframe(framed(2, b"{}", part(b"x"))) == Message(b"{}", [b"x"], [])
