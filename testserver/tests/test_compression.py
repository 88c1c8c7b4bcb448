"""The LZ4 packet compression's bound on what a block decompresses to,
against the LZ4 library itself: no block holds more than 255 bytes for each
of its bytes, the library's own blocks of the most compressible bodies stay
below it, a block built to expand as far as the format lets it comes close
to it, and a packet announcing more is refused before its block is
decompressed."""

import struct

import lz4.block
import pytest

from calder_testserver import compression
from calder_testserver.compression import MAX_EXPANSION, CompressionError


def widest_block(extensions: int) -> bytes:
    """A block that expands as far as the format allows: one literal, then a
    match of offset 1 whose length takes `extensions` bytes of 255 and one
    of 254, then the five literals a block ends with."""
    match = bytes([0x1F]) + b"a" + struct.pack("<H", 1) + b"\xff" * extensions + b"\xfe"
    return match + bytes([0x50]) + b"bcdef"


@pytest.mark.parametrize("size", [1 << 10, 1 << 16, 1 << 20, 1 << 24])
@pytest.mark.parametrize("fill", [b"\0", b"x"])
def test_the_librarys_blocks_of_one_repeated_byte_stay_within_the_bound(size, fill):
    body = fill * size
    block = lz4.block.compress(body, store_size=False)
    assert lz4.block.decompress(block, uncompressed_size=size) == body
    assert size <= MAX_EXPANSION * len(block)


@pytest.mark.parametrize("extensions", [0, 1, 100, 10000])
def test_a_block_built_to_expand_comes_close_to_the_bound_and_never_past_it(extensions):
    block = widest_block(extensions)
    size = 1 + (4 + 15 + 255 * extensions + 254) + 5
    assert len(lz4.block.decompress(block, uncompressed_size=size)) == size
    assert size <= MAX_EXPANSION * len(block)
    if extensions == 10000:
        assert size > (MAX_EXPANSION - 1) * len(block)


def compressed_packet(body: bytes, announced: int) -> bytes:
    """A compressed packet of `body` whose bytes 24-27 announce a body of
    `announced` bytes."""
    header = bytearray(56)
    struct.pack_into("<I", header, 12, 24 + len(body))
    packet = compression.compress(bytes(header) + body)
    return packet[:24] + struct.pack("<I", announced + 24) + packet[28:]


def test_a_packet_announcing_more_than_its_block_can_hold_is_refused_unread():
    body = bytes(100000)
    block_size = len(compressed_packet(body, len(body))) - 56
    assert len(compression.decompress(compressed_packet(body, len(body)))) == 56 + len(body)
    # Within the bound the block is decompressed (and is found short);
    # beyond it the packet is refused for its sizes alone.
    with pytest.raises(CompressionError, match="decompresses to|does not decompress"):
        compression.decompress(compressed_packet(body, MAX_EXPANSION * block_size))
    for announced in (MAX_EXPANSION * block_size + 1, 0x7FFFFFFF - 56):
        with pytest.raises(CompressionError, match="cannot hold"):
            compression.decompress(compressed_packet(body, announced))
