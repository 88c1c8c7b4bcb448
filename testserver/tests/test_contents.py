import random

import pytest

from calder_testserver.protocol import (ErrorEntry, FindLobRequest, ItabDescription, Option,
                                        Part, PartKind, ProtocolError, ReadLobRequest,
                                        TypeCode, client_info_part, decode_client_info,
                                        decode_error_part, decode_fetch_size,
                                        decode_findlob_requests, decode_id_list,
                                        decode_itab_description, decode_metadata_extension,
                                        decode_multiline_options, decode_options,
                                        decode_readlob_requests,
                                        decode_workload_replay_context,
                                        encode_metadata_extension, error_part,
                                        fetch_size_part,
                                        findlob_request_part, id_list_part,
                                        itab_description_part, multiline_options_part,
                                        options_part, readlob_request_part,
                                        workload_replay_context_part)

ITAB = ItabDescription(bytes(range(40)), bytes(range(48)), [b"f" * 16, b"g" * 16])

# builder, decoder, value, expected data length, argument count
ROUND_TRIPS = [
    (lambda v: id_list_part(PartKind.RESULTSETID, v), decode_id_list, [1, 2**64 - 1], 16, 2),
    (fetch_size_part, decode_fetch_size, -7, 4, 1),
    (readlob_request_part, decode_readlob_requests,
     [ReadLobRequest(5, 1000, 64), ReadLobRequest(2**63, 0, 0)], 48, 2),
    (findlob_request_part, decode_findlob_requests,
     [FindLobRequest(9, 3, b"needle"), FindLobRequest(1, 0, b"p" * 256)], 560, 2),
    (client_info_part, decode_client_info,
     [(b"APPLICATION", b"kelp"), (b"EMPTY", b""), (b"UNSET", None)], 12 + 5 + 6 + 1 + 6 + 1, 3),
    (workload_replay_context_part, decode_workload_replay_context,
     bytes(range(256)) * 274, 3 * 6 + 70144, 3),
    (itab_description_part, decode_itab_description, ITAB, 104 + 32, 1),
]


@pytest.mark.parametrize("build, decode, value, length, count", ROUND_TRIPS)
def test_content_round_trip(build, decode, value, length, count):
    part = build(value)
    assert (len(part.data), part.argument_count) == (length, count)
    assert decode(part) == value


def test_byte_layouts():
    assert readlob_request_part([ReadLobRequest(1, 2, 3)]).data == (
        (1).to_bytes(8, "little") + (2).to_bytes(8, "little") + b"\3\0\0\0" + bytes(4))
    entry = findlob_request_part([FindLobRequest(1, 2, b"ab")]).data
    assert entry[16:22] == b"\2\0\0\0ab" and entry[22:] == bytes(258)
    assert client_info_part([(b"K", b"v"), (b"N", None)]).data == b"\1K\1v\1N\xff"
    itab = itab_description_part(ITAB).data
    assert itab[:16] == b"\1\0\0\0\0\0\0\0" + (88 + 32).to_bytes(8, "little")


def test_workload_replay_context_lines():
    lines = decode_multiline_options(workload_replay_context_part(b"x" * 70000))
    assert [len(line[0].value) for line in lines] == [32767, 32767, 4466]
    assert [len(line) for line in lines] == [1, 1, 1]
    assert decode_multiline_options(workload_replay_context_part(b""))[0][0].value == b""


def test_metadata_extension():
    extensions = [None, bytes(range(16)), None]
    descriptors = bytes(24 * 3)
    part = Part(PartKind.RESULTSETMETADATA,
                descriptors + encode_metadata_extension(extensions) + b"names", 3)
    assert encode_metadata_extension(extensions)[:2] == b"\0\1"
    assert decode_metadata_extension(part, 24) == (extensions, 72 + 19)
    with pytest.raises(ProtocolError, match="extension 2 needs 16"):
        decode_metadata_extension(Part(part.kind, part.data[:80], 3), 24)


@pytest.mark.parametrize("decode, part, message", [
    (decode_id_list, Part(PartKind.STATEMENTID, bytes(12), 1), "buffer length 12, but 1 ids"),
    (decode_fetch_size, Part(PartKind.FETCHSIZE, bytes(4), 2), "2 arguments"),
    (decode_readlob_requests, Part(PartKind.READLOB_REQUEST, bytes(20) + b"\1\0\0\0", 1),
     "last field 1"),
    (decode_findlob_requests,
     Part(PartKind.FINDLOB_REQUEST, bytes(16) + b"\x01\x01\0\0" + bytes(260), 1),
     "pattern length 257"),
    (decode_findlob_requests,
     Part(PartKind.FINDLOB_REQUEST, bytes(16) + b"\1\0\0\0a\0b" + bytes(257), 1),
     "bytes after the pattern"),
    (decode_client_info, Part(PartKind.CLIENT_INFO, b"\xff\x00", 1), "key of pair 1 is NULL"),
    (decode_client_info, Part(PartKind.CLIENT_INFO, b"\1K", 1), "value of pair 1"),
    (decode_client_info, Part(PartKind.CLIENT_INFO, b"\1K\0\0", 1), "1 bytes follow"),
    (decode_workload_replay_context,
     Part(PartKind.WORKLOAD_REPLAY_CONTEXT, b"\1\0\3\x1d\0\0", 1), "not one STRING option"),
    (decode_itab_description, Part(PartKind.ITAB_PARAMETER, bytes(104), 1), "begins 0, 0"),
    (decode_itab_description,
     Part(PartKind.ITAB_PARAMETER, itab_description_part(ITAB).data[:-1], 1),
     "but a description of size 120"),
])
def test_malformed_contents(decode, part, message):
    with pytest.raises(ProtocolError, match=message):
        decode(part)


def test_encoders_refuse_what_the_contents_cannot_carry():
    with pytest.raises(ValueError, match="exceeds 256"):
        findlob_request_part([FindLobRequest(1, 0, b"p" * 257)])
    with pytest.raises(ValueError, match="id"):
        id_list_part(PartKind.STATEMENTID, [-1])
    with pytest.raises(ValueError, match="16 bytes"):
        encode_metadata_extension([b"short"])


def test_damaged_contents_give_protocol_error_and_nothing_else():
    valid = [
        (decode_options, options_part(PartKind.CONNECTOPTIONS, [
            Option(1, TypeCode.INT, 5), Option(2, TypeCode.STRING, b"abc"),
            Option(3, TypeCode.DOUBLE, 1.0), Option(4, TypeCode.BOOLEAN, True)])),
        (decode_multiline_options, multiline_options_part(PartKind.TOPOLOGY_INFORMATION, [
            [Option(1, TypeCode.BSTRING, b"h")], [Option(2, TypeCode.BIGINT, 1)]])),
        (decode_error_part, error_part([ErrorEntry(1, "text"), ErrorEntry(2, "more text")])),
        (decode_client_info, client_info_part([(b"k" * 250, b"v"), (b"n", None)])),
        (decode_workload_replay_context, workload_replay_context_part(b"ctx")),
        (decode_itab_description, itab_description_part(ITAB)),
        (decode_findlob_requests, findlob_request_part([FindLobRequest(1, 0, b"p")])),
    ]
    rng = random.Random(2)
    for decode, part in valid:
        for _ in range(500):
            data = bytearray(part.data)
            for _ in range(rng.randint(1, 3)):
                data[rng.randrange(len(data))] = rng.choice([0, 1, 0x80, 0xF6, 0xF7, 0xFF])
            count = part.argument_count + rng.choice([0, 0, 0, -1, 1])
            try:
                decode(Part(part.kind, bytes(data), max(count, 0)))
            except ProtocolError:
                pass
