"""The LOB layouts of the codec against the layouts of docs/wire-protocol.md
written out with struct: descriptors of rows, READLOB replies, WRITELOB
requests, FINDLOB replies, and the execute descriptors of a PARAMETERS part
with their data outside the fields."""

import struct

import pytest

from calder_testserver.protocol import Part, PartKind, ProtocolError, decode_parameters_part
from calder_testserver.protocol.lob_contents import (LobChunk, LobDescriptor,
                                                     decode_findlob_reply, decode_lob_descriptor,
                                                     decode_readlob_reply,
                                                     decode_writelob_request, findlob_reply_part,
                                                     lob_descriptor, readlob_reply_part,
                                                     writelob_request_part)
from calder_testserver.protocol.parameter_fields import encode_lob_descriptor
from calder_testserver.protocol.wire import Cursor


def test_descriptors_of_rows():
    whole = LobDescriptor(3, 0x06, 2, 4, 0x0102030405060708, b"\xc3\xa9ab")
    data = lob_descriptor(whole)
    assert data == struct.pack("<BBHqq", 3, 6, 0, 2, 4) + bytes(range(8, 0, -1)) + \
        struct.pack("<i", 4) + b"\xc3\xa9ab"
    assert decode_lob_descriptor(Cursor(data + b"next")) == whole
    # without the data-included option no data travel, n is 0
    assert lob_descriptor(LobDescriptor(1, 0, 9, 9, 1, b"dropped"))[28:] == bytes(4)
    assert lob_descriptor(LobDescriptor(1, 0x01)) == b"\x01\x01"
    with pytest.raises(ProtocolError):
        decode_lob_descriptor(Cursor(data[:-1]))


def test_readlob_replies_and_writelob_requests():
    chunks = [LobChunk(7, 0x02, b"abc"), LobChunk(8, 0x06, b"")]
    part = readlob_reply_part(chunks)
    assert part.argument_count == 2 and part.data == (
        struct.pack("<QBi3x", 7, 2, 3) + b"abc" + struct.pack("<QBi3x", 8, 6, 0))
    assert decode_readlob_reply(part) == chunks
    pieces = [LobChunk(7, 0x02, b"ab"), LobChunk(9, 0x06, b"z", offset=-1)]
    part = writelob_request_part(pieces)
    assert part.data == struct.pack("<QBqi", 7, 2, -1, 2) + b"ab" + \
        struct.pack("<QBqi", 9, 6, -1, 1) + b"z"
    assert decode_writelob_request(part) == pieces
    assert decode_findlob_reply(findlob_reply_part(-1)) == -1
    for broken in (Part(PartKind.WRITELOB_REQUEST, part.data + b"x", 2),
                   Part(PartKind.WRITELOB_REQUEST, part.data, 3),
                   Part(PartKind.WRITELOB_REQUEST, struct.pack("<QBqi", 7, 2, -1, -1), 1)):
        with pytest.raises(ProtocolError):
            decode_writelob_request(broken)


def int_field(value: int) -> bytes:
    return b"\x03" + struct.pack("<i", value)


ROW = 5 + 10  # an INT field and a LOB descriptor


@pytest.mark.parametrize("layout", ["after each row", "after the last row"])
def test_lob_data_of_parameter_rows(layout):
    first, second = b"first value", b"2nd"
    if layout == "after each row":
        data = (int_field(1) + encode_lob_descriptor(27, 0x06, len(first), ROW) + first
                + int_field(2) + encode_lob_descriptor(25, 0x02, len(second),
                                                       2 * ROW + len(first)) + second)
    else:
        data = (int_field(1) + encode_lob_descriptor(27, 0x06, len(first), 2 * ROW)
                + int_field(2) + encode_lob_descriptor(25, 0x02, len(second),
                                                       2 * ROW + len(first)) + first + second)
    (_, lob1), (_, lob2) = decode_parameters_part(Part(PartKind.PARAMETERS, data, 2), 2)
    assert (lob1.value, lob1.lob.is_last, lob2.value, lob2.lob.is_last) == (
        first, True, second, False)


@pytest.mark.parametrize("data, rows, fault", [
    # the data lie where the next row's field is: the fields after them are none
    (int_field(1) + encode_lob_descriptor(27, 0x06, 3, 15) + int_field(2)
     + encode_lob_descriptor(27, 0x06, 0, 0) + b"abc", 2, "bytes"),
    # before their own field; inside a field (the data's own bytes make one)
    (int_field(1) + encode_lob_descriptor(27, 0x06, 3, 0) + b"abc", 1, "LOB data"),
    (int_field(1) + encode_lob_descriptor(27, 0x06, 1, 16) + b"\x02\x07\x07", 1, "LOB data"),
    # past the end of the part, and data without the data-included option
    (int_field(1) + encode_lob_descriptor(27, 0x06, 4, 15) + b"abc", 1, "LOB data"),
    (int_field(1) + encode_lob_descriptor(27, 0x04, 3, 15) + b"abc", 1, "LOB descriptor"),
])
def test_lob_data_out_of_place(data, rows, fault):
    with pytest.raises(ProtocolError, match=fault):
        decode_parameters_part(Part(PartKind.PARAMETERS, data, rows), 2)
