"""An independent reader of a channel's capture files (README.md: "Capture
files"), so that the files the client library writes can be checked.

    python3 -m calder_testserver.capture_file BASE     # BASE_send.bin, BASE_recv.bin

Both files are a sequence of records: a little-endian int32 length, then
that many bytes. Each begins with three header records:

    send file:  "Request Packets\\0" (16) | version text ending in a zero byte
                | "End of Header\\0" (14)
    recv file:  "Reply Packets\\0" (14)   | the same version record | "End of Header\\0"

Then the send file holds the 14-byte initialization request and one record
per request packet, uncompressed, exactly one packet long. The receive file
holds the 8-byte initialization reply and, for every reply packet, a record
of its 56 header bytes and a record of its body as it came off the wire: for
a compressed reply the LZ4 block (varpart length - 24 bytes, decompressing to
bytes 24-27 - 24), else varpart length - 24 bytes. A packet with function
code 17 has a body record only when its varpart length counts a body. A last
header record without its body is what a channel leaves when it refused the
reply, and is reported, not refused.

The command prints one line per item, then "end"; on the first record that
breaks the format it prints "error FILE record N: what" and exits with 1.
"""

import hashlib
import os
import struct
import sys
from dataclasses import dataclass, field

from . import compression
from .serve import INITIALIZATION_REQUEST

SEND_TITLE = b"Request Packets\0"
RECV_TITLE = b"Reply Packets\0"
END_OF_HEADER = b"End of Header\0"
SKIPPED = 17


class CaptureError(ValueError):
    def __init__(self, path: str, record: int, message: str):
        super().__init__(f"{os.path.basename(path)} record {record}: {message}")


@dataclass
class Reply:
    header: bytes
    body: bytes | None  # None: no body record (skipped, or refused by the channel)
    packet: bytes | None  # the uncompressed packet, when the body is there

    @property
    def compressed(self) -> bool:
        return compression.is_compressed(self.header)

    @property
    def skipped(self) -> bool:
        return struct.unpack_from("<h", self.header, 46)[0] == SKIPPED


@dataclass
class Capture:
    version: bytes
    requests: list[bytes] = field(default_factory=list)
    initialization_reply: bytes = b""
    replies: list[Reply] = field(default_factory=list)
    modes: dict[str, int] = field(default_factory=dict)


def records(path: str):
    """(number, bytes) of every record of the file, 1-based."""
    with open(path, "rb") as source:
        data = source.read()
    at, number = 0, 0
    while at < len(data):
        number += 1
        if len(data) - at < 4:
            raise CaptureError(path, number, f"{len(data) - at} bytes where a length belongs")
        (length,) = struct.unpack_from("<i", data, at)
        if length < 0 or length > len(data) - at - 4:
            raise CaptureError(path, number, f"length {length} with {len(data) - at - 4} "
                                             "bytes left")
        yield number, data[at + 4:at + 4 + length]
        at += 4 + length


def _header(path: str, items, title: bytes) -> bytes:
    expected = [title, None, END_OF_HEADER]
    version = b""
    for index, want in enumerate(expected, start=1):
        try:
            number, record = next(items)
        except StopIteration:
            raise CaptureError(path, index, "the file ends inside its three header records") \
                from None
        if want is None:
            if not record.endswith(b"\0") or b"\0" in record[:-1]:
                raise CaptureError(path, number, "the version text does not end in one zero "
                                                 "byte")
            version = record
        elif record != want:
            raise CaptureError(path, number, f"{record!r} where {want!r} belongs")
    return version


def read_send_file(path: str) -> tuple[bytes, list[bytes]]:
    items = records(path)
    version = _header(path, items, SEND_TITLE)
    requests = []
    for number, record in items:
        if not requests and number == 4:
            if record != INITIALIZATION_REQUEST:
                raise CaptureError(path, number, f"initialization request {record.hex()}")
            requests.append(record)
            continue
        if len(record) < 32:
            raise CaptureError(path, number, f"request of {len(record)} bytes")
        if compression.is_compressed(record):
            raise CaptureError(path, number, "request recorded compressed")
        if compression.wire_length(record) != len(record):
            raise CaptureError(path, number, f"varpart length announces "
                                             f"{compression.wire_length(record)} bytes, the "
                                             f"record holds {len(record)}")
        requests.append(record)
    if not requests:
        raise CaptureError(path, 4, "no initialization request")
    return version, requests[1:]


def read_recv_file(path: str) -> tuple[bytes, bytes, list[Reply]]:
    items = records(path)
    version = _header(path, items, RECV_TITLE)
    number, initialization = next(items, (4, None))
    if initialization is None or len(initialization) != 8:
        raise CaptureError(path, number, "no 8-byte initialization reply")
    replies = []
    pending = None
    for number, record in items:
        if pending is None:
            if len(record) != 56:
                raise CaptureError(path, number, f"reply header record of {len(record)} bytes")
            varpart, = struct.unpack_from("<I", record, 12)
            if varpart < 24:
                raise CaptureError(path, number, f"varpart length {varpart}")
            reply = Reply(record, None, None)
            if reply.skipped and varpart == 24:
                replies.append(reply)
            else:
                pending = reply
            continue
        body_length = struct.unpack_from("<I", pending.header, 12)[0] - 24
        if len(record) != body_length:
            raise CaptureError(path, number, f"body of {len(record)} bytes, the header "
                                             f"announces {body_length}")
        packet = pending.header + record
        if pending.compressed:
            try:
                packet = compression.decompress(packet)
            except compression.CompressionError as error:
                raise CaptureError(path, number, str(error)) from None
        replies.append(Reply(pending.header, record, packet))
        pending = None
    if pending is not None:
        replies.append(pending)
    return version, initialization, replies


def read_capture(base: str) -> Capture:
    send_path, recv_path = f"{base}_send.bin", f"{base}_recv.bin"
    version, requests = read_send_file(send_path)
    recv_version, initialization, replies = read_recv_file(recv_path)
    if recv_version != version:
        raise CaptureError(recv_path, 2, "version differs from the send file's")
    modes = {name: os.stat(path).st_mode & 0o777
             for name, path in (("send", send_path), ("recv", recv_path))}
    return Capture(version, requests, initialization, replies, modes)


def describe(capture: Capture) -> list[str]:
    lines = [f"version {capture.version[:-1].decode('utf-8', 'replace')}",
             f"mode send {capture.modes['send']:04o} recv {capture.modes['recv']:04o}"]
    for number, packet in enumerate(capture.requests, start=1):
        count, = struct.unpack_from("<i", packet, 8)
        segments, = struct.unpack_from("<H", packet, 20)
        kind = packet[45] if len(packet) >= 56 else 0
        lines.append(f"request {number} length {len(packet)} count {count} segments "
                     f"{segments} type {kind} sha256 {hashlib.sha256(packet).hexdigest()}")
    lines.append(f"init-reply {capture.initialization_reply.hex()}")
    for number, reply in enumerate(capture.replies, start=1):
        count, = struct.unpack_from("<i", reply.header, 8)
        if reply.skipped and not reply.body:
            lines.append(f"reply {number} skipped")
        elif reply.packet is None:
            lines.append(f"reply {number} header-only {reply.header.hex()}")
        else:
            lines.append(f"reply {number} length {len(reply.packet)} count {count} compressed "
                         f"{int(reply.compressed)} wire {56 + len(reply.body)} sha256 "
                         f"{hashlib.sha256(reply.packet).hexdigest()}"
                         + (" skipped" if reply.skipped else ""))
    return lines + ["end"]


def main(argv: list[str] | None = None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) != 1:
        sys.stderr.write("usage: python3 -m calder_testserver.capture_file BASE\n")
        return 2
    try:
        lines = describe(read_capture(argv[0]))
    except (CaptureError, OSError) as error:
        print(f"error {error}")
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
