"""Packets written field by field at the offsets of the protocol's header
tables, as an independent reference for the codec's own layout."""


def put(buf: bytearray, offset: int, width: int, value: int, signed: bool = True) -> None:
    buf[offset:offset + width] = value.to_bytes(width, "little", signed=signed)


def packet_header(session_id=0, packet_count=0, varpart_length=0, varpart_size=0,
                  segments=0) -> bytearray:
    h = bytearray(32)
    put(h, 0, 8, session_id)
    put(h, 8, 4, packet_count)
    put(h, 12, 4, varpart_length, signed=False)
    put(h, 16, 4, varpart_size, signed=False)
    put(h, 20, 2, segments, signed=False)
    return h


def segment_header(length, offset, parts, number, kind, byte13=0, byte14=0, byte15=0):
    h = bytearray(24)
    put(h, 0, 4, length)
    put(h, 4, 4, offset)
    put(h, 8, 2, parts, signed=False)
    put(h, 10, 2, number)
    h[12], h[13], h[14], h[15] = kind, byte13, byte14, byte15
    return h


def part_header(kind, buffer_length, buffer_size, count=0, big_count=0, attributes=0):
    h = bytearray(16)
    h[0], h[1] = kind, attributes
    put(h, 2, 2, count)
    put(h, 4, 4, big_count)
    put(h, 8, 4, buffer_length)
    put(h, 12, 4, buffer_size)
    return h
