import pytest

from calder_testserver.protocol import (Packet, Part, PartKind, ProtocolError, ReplySegment,
                                        RequestSegment, decode_reply, decode_request,
                                        encode_reply, encode_request, locate, patch_field)

REPLY = encode_reply(Packet([
    ReplySegment(5, [Part(PartKind.RESULTSETMETADATA, b"m" * 13, 1),
                     Part(PartKind.RESULTSET, b"r" * 8, 2)]),
    ReplySegment(11)]))


@pytest.mark.parametrize("path, offset", [
    ("varpart_length", 12),
    ("segment[0].function_code", 32 + 14),
    ("segment[1].length", 32 + 24 + 32 + 24),
    ("segment[0].part[0].buffer_length", 32 + 24 + 8),
    ("segment[0].part[1].argument_count", 32 + 24 + 32 + 2),
    ("segment[0].part[1].data", 32 + 24 + 32 + 16),
])
def test_locate_follows_the_lengths(path, offset):
    assert locate(REPLY, path).offset == offset


def test_patch_writes_signed_and_unsigned_values():
    assert patch_field(REPLY, "segment[0].part[0].buffer_length", -1)[64:68] == b"\xff" * 4
    assert patch_field(REPLY, "segment[0].part[0].buffer_length", 0xFFFFFFFF)[64:68] == (
        b"\xff" * 4)
    patched = decode_reply(patch_field(REPLY, "segment[0].part[1].attributes", 0x18))
    assert patched.segments[0].parts[1].attributes == 0x18
    with pytest.raises(ProtocolError, match="runs past"):
        decode_reply(patch_field(REPLY, "segment[0].part[1].buffer_length", 9))


@pytest.mark.parametrize("path, value, message", [
    ("segment[0].part[0].buffer_length", 2**32, "does not fit"),
    ("segment[0].part[0].kind", -129, "does not fit"),
    ("segment[0].part[0].data", 1, "use patch_bytes"),
    ("segment[5].length", 0, "outside"),
    ("segment[0].colour", 0, "no field 'colour'"),
    ("segments[0].length", 0, "not a field path"),
    ("segment[0].part[x].kind", 0, "not a field path"),
])
def test_patch_refuses_bad_paths_and_values(path, value, message):
    with pytest.raises(ValueError, match=message):
        patch_field(REPLY, path, value)


REQUEST = encode_request(Packet([RequestSegment(2, [Part(PartKind.COMMAND, b"x", 1)])]))


@pytest.mark.parametrize("path, value, read", [
    ("session_id", -5, lambda p: p.session_id),
    ("packet_count", 77, lambda p: p.packet_count),
    ("segment[0].message_type", 13, lambda p: p.segments[0].message_type),
    ("segment[0].commit", 1, lambda p: p.segments[0].commit),
    ("segment[0].command_options", 0x21, lambda p: p.segments[0].command_options),
    ("segment[0].part[0].kind", 57, lambda p: p.segments[0].parts[0].kind),
])
def test_patched_request_fields_read_back(path, value, read):
    assert read(decode_request(patch_field(REQUEST, path, value))) == value
