"""The commands a test writes into its request to choose the test server's
answer, and the reply bytes each one makes (README.md, "Requests and the
reply each gets", is the user's view of this table).

    plan = parse("SIZE 10240 COMPRESS SKIP 1")   # CommandError on a bad word
    plan.kind, plan.size, plan.compression ...

The words are split on blanks; keywords are compared without case, reply
names exactly.
"""

import hashlib
import random
from dataclasses import dataclass

from . import compression
from .protocol import (ErrorEntry, FunctionCode, Packet, Part, PartKind, ReplySegment,
                       catalogue, encode_reply, error_segment, patch_field)
from .protocol.wire import pad8

# the code of the ERROR entry for a request the server refuses
REFUSED_CODE = 9001
SMALLEST_SIZE = 72  # packet, segment and part header
LARGEST_SIZE = 0xFFFFFFFF + 32  # the varpart length is a uint32
LARGEST_BUILT = 1 << 28  # larger replies are announced by their header only (CUT)
FILLS = ("ZERO", "COUNT", "RANDOM")
BAD_COMPRESSIONS = ("equal", "zero", "above", "short", "corrupt", "huge", "long")
# the body a "huge" reply announces: the packet the default PACKETSIZELIMIT
# just accepts (2,147,483,647 bytes)
HUGE_BODY = 0x7FFFFFFF - 56


class CommandError(ValueError):
    """A command text the server cannot follow."""


@dataclass
class Plan:
    """What to send for one request."""
    kind: str  # PING, REPORT, SIZE, REPLY, STALL, CLOSE
    size: int = 0
    fill: str = "COUNT"
    reply_name: str = ""
    stall_ms: int | None = None
    session_id: int | None = None
    packet_count: int | None = None
    compression: str | None = None  # PLAIN, COMPRESS, AUTO; None: the server's default
    bad_compression: str | None = None
    skip: int = 0
    skip_body: int = 0
    delay_ms: int = 0
    pieces: int = 0
    cut: int | None = None
    close: bool = False


_COMMANDS = ("PING", "REPORT", "SIZE", "REPLY", "STALL", "CLOSE")


def parse(text: str) -> Plan:
    words = text.split()
    if not words:
        raise CommandError("empty command")
    head = words[0].upper()
    if head not in _COMMANDS:
        raise CommandError(f"unknown command {words[0]!r}")
    plan = Plan(head)
    at = 1

    def number(what: str) -> int:
        nonlocal at
        if at >= len(words):
            raise CommandError(f"{what} needs a number")
        try:
            value = int(words[at], 0)
        except ValueError:
            raise CommandError(f"{what}: {words[at]!r} is not a number") from None
        at += 1
        return value

    def word(what: str, choices=None) -> str:
        nonlocal at
        if at >= len(words):
            raise CommandError(f"{what} needs a word")
        value = words[at]
        at += 1
        if choices is not None:
            match = [c for c in choices if c.upper() == value.upper()]
            if not match:
                raise CommandError(f"{what}: {value!r} is not one of {', '.join(choices)}")
            value = match[0]
        return value

    if head == "SIZE":
        plan.size = number("SIZE")
        if not SMALLEST_SIZE <= plan.size <= LARGEST_SIZE:
            raise CommandError(f"SIZE {plan.size} is outside {SMALLEST_SIZE}..{LARGEST_SIZE}")
    elif head == "REPLY":
        plan.reply_name = word("REPLY")
        if plan.reply_name not in catalogue():
            raise CommandError(f"no reply named {plan.reply_name!r}")
    elif head == "STALL" and at < len(words) and words[at].isdigit():
        plan.stall_ms = number("STALL")
    if head in ("STALL", "CLOSE"):
        if at < len(words):
            raise CommandError(f"{head} takes no modifiers")
        return plan

    while at < len(words):
        modifier = words[at].upper()
        at += 1
        if modifier == "FILL" and head == "SIZE":
            plan.fill = word("FILL", FILLS)
        elif modifier == "SESSION":
            plan.session_id = number("SESSION")
        elif modifier == "COUNT":
            plan.packet_count = number("COUNT")
        elif modifier in ("PLAIN", "COMPRESS", "AUTO"):
            plan.compression = modifier
        elif modifier == "BADCOMPRESS":
            plan.bad_compression = word("BADCOMPRESS", BAD_COMPRESSIONS)
        elif modifier == "SKIP":
            plan.skip = number("SKIP")
            if at < len(words) and words[at].upper() == "BODY":
                at += 1
                plan.skip_body = number("BODY")
        elif modifier == "DELAY":
            plan.delay_ms = number("DELAY")
        elif modifier == "PIECES":
            plan.pieces = number("PIECES")
            if plan.pieces < 1:
                raise CommandError("PIECES needs at least 1")
        elif modifier == "CUT":
            plan.cut = number("CUT")
        elif modifier == "CLOSE":
            plan.close = True
        else:
            raise CommandError(f"unknown modifier {words[at - 1]!r}")
    if plan.size > LARGEST_BUILT and (plan.cut is None or plan.cut > LARGEST_BUILT or
                                      plan.compression or plan.bad_compression):
        raise CommandError(f"SIZE above {LARGEST_BUILT} needs CUT of at most that, "
                           "without compression")
    return plan


# ---------------------------------------------------------------- replies


def fill(kind: str, n: int) -> bytes:
    """The data bytes of a SIZE reply: the same for the same kind and n."""
    if kind == "ZERO":
        return bytes(n)
    if kind == "COUNT":
        return bytes(i % 251 for i in range(n))
    return random.Random(n).randbytes(n)


def sized_reply(size: int, fill_kind: str, session_id: int, packet_count: int,
                cut: int | None = None) -> bytes:
    """A reply of exactly size bytes: one RETURN segment, function code
    QUERY, one RESULTSET part; without its pad bytes when size is not a
    multiple of 8. With cut, only its first cut bytes are made (so that a
    header can announce more than is ever built)."""
    n = size - SMALLEST_SIZE
    take = n if cut is None else max(0, min(n, cut - SMALLEST_SIZE))
    data = fill(fill_kind, n)[:take] if fill_kind == "RANDOM" else fill(fill_kind, take)
    head = encode_reply(Packet([ReplySegment(FunctionCode.QUERY, [
        Part(PartKind.RESULTSET, b"", 1)])], session_id, packet_count))
    for path, value in (("varpart_length", size - 32), ("varpart_size", size - 32),
                        ("segment[0].length", size - 32),
                        ("segment[0].part[0].buffer_length", n),
                        ("segment[0].part[0].buffer_size", pad8(n))):
        head = patch_field(head, path, value)
    return (head + data)[:cut]


def empty_reply(session_id: int, packet_count: int, function_code: int = 0,
                parts: tuple = ()) -> bytes:
    return encode_reply(Packet([ReplySegment(function_code, list(parts))], session_id,
                               packet_count))


def report_reply(report: str, session_id: int, packet_count: int, parts=()) -> bytes:
    """The REPORT text in a COMMAND part, then the further parts."""
    return encode_reply(Packet([ReplySegment(0, [
        Part(PartKind.COMMAND, report.encode("ascii"), 1), *parts])], session_id, packet_count))


def refusal_reply(reason: str, session_id: int, packet_count: int) -> bytes:
    text = f"test server refused the request: {reason}"
    return encode_reply(Packet([error_segment([ErrorEntry(REFUSED_CODE, text)], 0)],
                               session_id, packet_count))


def skipped_packet(session_id: int, packet_count: int, body: int) -> bytes:
    """A packet with function code 17 and no parts, followed by body zero
    bytes that its varpart length counts."""
    packet = empty_reply(session_id, packet_count, FunctionCode.SKIPPED_REPLY)
    if not body:
        return packet
    packet += bytes(body)
    for path in ("varpart_length", "varpart_size", "segment[0].length"):
        packet = patch_field(packet, path, len(packet) - 32)
    return packet


def report(wire: int, compressed: bool, packet: bytes, message_type: int,
           segments: int) -> str:
    return (f"wire={wire} compressed={int(compressed)} length={len(packet)} "
            f"sha256={hashlib.sha256(packet).hexdigest()} type={message_type} "
            f"segments={segments}")


def badly_compressed(packet: bytes, kind: str) -> bytes:
    """A compressed form of packet broken as kind says."""
    body = packet[compression.HEADER_BYTES:]
    if kind == "equal":
        return compression.compress(packet, body)
    if kind == "zero":
        return compression.compress(packet, b"")
    if kind == "above":
        return compression.compress(packet, body + b"\0")
    good = compression.compress(packet)
    varpart = int.from_bytes(good[24:28], "little")
    if kind == "short":
        return good[:24] + (varpart + 8).to_bytes(4, "little") + good[28:]
    if kind == "huge":
        return good[:24] + (HUGE_BODY + 24).to_bytes(4, "little") + good[28:]
    if kind == "long":
        return good[:24] + (varpart - 8).to_bytes(4, "little") + good[28:]
    # corrupt: a block whose first token asks to copy from before its start
    return good[:compression.HEADER_BYTES] + b"\x0f\xff\xff" + bytes(
        len(good) - compression.HEADER_BYTES - 3)


def compressed_as_asked(packet: bytes, plan: Plan, default: str) -> bytes:
    """packet as the plan's compression modifiers (or the default) ask."""
    if plan.bad_compression:
        return badly_compressed(packet, plan.bad_compression)
    how = plan.compression or default
    if how == "COMPRESS":
        return compression.compress(packet)
    if how == "AUTO":
        return compression.compress_by_rule(packet)
    return packet


def with_header(packet: bytes, plan: Plan) -> bytes:
    """packet with the plan's session id and packet count, when it set them."""
    if plan.session_id is not None and len(packet) >= 8:
        packet = patch_field(packet, "session_id", plan.session_id)
    if plan.packet_count is not None and len(packet) >= 12:
        packet = patch_field(packet, "packet_count", plan.packet_count)
    return packet
