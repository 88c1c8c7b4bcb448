"""The framed messages of the repository procedure: a JSON text and its
attachments in one byte string.

    "repoV2"  count N (int32 LE)  JSON length L (int32 LE)  L JSON bytes
    then (N - 1) parts, each an int32 LE length and its bytes: the odd
    parts are text attachments, the even ones binary attachments.

    message = unframe(data)          # FramingError on a malformed one
    frame(Message(b'{}', texts=[b"abc"]))   # a text part, then an empty binary one

A request's writer puts each text attachment in a pair of its own with an
empty binary part and each binary attachment in one with an empty text
part, texts first; a reply of the server puts one pair per object (its
text and its binary content), as `frame_pairs` writes. Every length must
lie within the bytes received, and nothing may follow the last part.
"""

import struct
from dataclasses import dataclass, field

MAGIC = b"repoV2"
HEADER = 14  # the magic, the count and the JSON length
_INT32 = struct.Struct("<i")


class FramingError(ValueError):
    pass


@dataclass
class Message:
    json: bytes
    texts: list[bytes] = field(default_factory=list)
    binaries: list[bytes] = field(default_factory=list)


def frame_pairs(json_text: bytes, pairs: list[tuple[bytes, bytes]]) -> bytes:
    """The framed message of the JSON text and the (text, binary) pairs, in order."""
    out = [MAGIC, _INT32.pack(2 * len(pairs) + 1), _INT32.pack(len(json_text)), json_text]
    for text, binary in pairs:
        out += [_INT32.pack(len(text)), text, _INT32.pack(len(binary)), binary]
    return b"".join(out)


def frame(message: Message) -> bytes:
    """The framed message as a request's writer makes it: a pair per
    attachment, the text ones first."""
    return frame_pairs(message.json, [(t, b"") for t in message.texts]
                       + [(b"", b) for b in message.binaries])


def unframe(data: bytes) -> Message:
    if len(data) <= HEADER:
        raise FramingError(f"Invalid size: {len(data)}")
    if data[:6] != MAGIC:
        raise FramingError("Invalid message")
    (count,) = _INT32.unpack_from(data, 6)
    if count <= 0:
        raise FramingError("No attachment")
    json_text, position = _part(data, 10, "the JSON text")
    message = Message(json_text)
    for index in range(1, count):
        if position + 4 > len(data):
            raise FramingError(f"attachment {index} of {count - 1} lies past the end of the "
                               f"message ({len(data)} bytes)")
        part, position = _part(data, position, f"attachment {index}")
        (message.texts if index % 2 else message.binaries).append(part)
    if position != len(data):
        raise FramingError(f"{len(data) - position} bytes after the last attachment")
    return message


def _part(data: bytes, at: int, what: str) -> tuple[bytes, int]:
    (length,) = _INT32.unpack_from(data, at)
    start = at + 4
    if length < 0:
        raise FramingError(f"{what}: negative length {length}")
    if start + length > len(data):
        raise FramingError(f"{what}: {length} bytes at offset {start} run past the end of "
                           f"the message ({len(data)} bytes)")
    return data[start:start + length], start + length
