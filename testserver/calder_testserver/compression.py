"""Packet compression on the wire, both directions, with python3-lz4.

A compressed packet is the first 56 bytes of the uncompressed packet (packet
header and first segment header) with three header fields changed, followed
by one LZ4 block (raw block format, no frame) that holds bytes 56 on:

    bytes 12-15  varpart length            := block size + 24
    byte  22     packet options            := bit value 2 set
    bytes 24-27  compressed varpart length := the uncompressed varpart length

Packets below 10,240 bytes are not compressed by the sender's rule, and a
packet is compressed only when the block fits 95 % of the packet's length.

No block holds more than 255 bytes for each of its bytes (a literal stands
for itself; each further byte of a match length adds 255 at most), so a
packet that announces more is malformed before its block is looked at.
"""

import struct

import lz4.block

HEADER_BYTES = 56  # packet header and first segment header, never compressed
THRESHOLD = 10240  # the smallest packet the sender's rule compresses
COMPRESSED = 0x02  # bit of the packet options byte (22)
MAX_EXPANSION = 255  # the most bytes one byte of a block decompresses to


class CompressionError(ValueError):
    """A compressed packet whose block or header fields do not agree."""


def is_compressed(header: bytes) -> bool:
    return bool(header[22] & COMPRESSED)


def wire_length(header: bytes) -> int:
    """Bytes of the packet on the wire: 32 + the varpart length field."""
    return 32 + struct.unpack_from("<I", header, 12)[0]


def compress(packet: bytes, body: bytes | None = None) -> bytes:
    """The packet compressed whatever its size. body, when given, stands for
    the block (a test's deliberately broken block)."""
    if len(packet) < HEADER_BYTES:
        raise ValueError(f"a packet of {len(packet)} bytes has no 56-byte header")
    block = lz4.block.compress(packet[HEADER_BYTES:], store_size=False) if body is None else body
    header = bytearray(packet[:HEADER_BYTES])
    varpart_length = struct.unpack_from("<I", header, 12)[0]
    struct.pack_into("<I", header, 12, len(block) + 24)
    header[22] |= COMPRESSED
    struct.pack_into("<I", header, 24, varpart_length)
    return bytes(header) + block


def compress_by_rule(packet: bytes) -> bytes:
    """The sender's rule: compressed when at least 10,240 bytes long and the
    block fits 95 % of the packet; otherwise the packet as it is."""
    if len(packet) < THRESHOLD:
        return packet
    block = lz4.block.compress(packet[HEADER_BYTES:], store_size=False)
    if len(block) > len(packet) * 95 // 100 - HEADER_BYTES:
        return packet
    return compress(packet, block)


def decompress(wire: bytes) -> bytes:
    """The uncompressed packet of a compressed one as it came off the wire:
    the block must hold exactly (bytes 24-27) - 24 bytes, and the restored
    header has the varpart length back, bit value 2 and bytes 24-27 clear."""
    if len(wire) < HEADER_BYTES:
        raise CompressionError(f"compressed packet of {len(wire)} bytes has no 56-byte header")
    varpart_length, = struct.unpack_from("<I", wire, 12)
    uncompressed_varpart, = struct.unpack_from("<I", wire, 24)
    block_size = varpart_length - 24
    if len(wire) != 32 + varpart_length:
        raise CompressionError(f"varpart length {varpart_length}, but {len(wire) - 32} "
                               "bytes follow the header")
    body_size = uncompressed_varpart - 24
    if not 0 < block_size < body_size:
        raise CompressionError(f"block of {block_size} bytes for a body of {body_size}")
    if body_size > MAX_EXPANSION * block_size:
        raise CompressionError(f"block of {block_size} bytes cannot hold a body of {body_size}")
    try:
        body = lz4.block.decompress(wire[HEADER_BYTES:], uncompressed_size=body_size)
    except lz4.block.LZ4BlockError as error:
        raise CompressionError(f"block does not decompress: {error}") from None
    if len(body) != body_size:
        raise CompressionError(f"block decompresses to {len(body)} bytes, not {body_size}")
    header = bytearray(wire[:HEADER_BYTES])
    struct.pack_into("<I", header, 12, uncompressed_varpart)
    header[22] &= ~COMPRESSED & 0xFF
    struct.pack_into("<I", header, 24, 0)
    return bytes(header) + body
