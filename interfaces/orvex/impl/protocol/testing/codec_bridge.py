"""Bridge between the client library's tests and the test server's codec.

The C++ tests hand packets to the test server's independent codec and
compare how both sides read them, in one canonical text:

    packet session=S count=C segments=N
    segment kind=K type=T commit=X options=O parts=P      (requests)
    segment kind=K function=F parts=P                     (replies)
    part kind=K attributes=A arguments=N
    data HEX
    option ID TYPE VALUE        options of single-line option parts
    line N / option ...         lines of multi-line option parts
    error CODE POSITION LEVEL SQLSTATE TEXT
    id ID | readlob LOCATOR OFFSET LENGTH | findlob LOCATOR START PATTERN

and, in the outputs of the contents-* and reply commands only:

    pair KEY VALUE          CLIENT INFO and SESSION VARIABLE pairs; VALUE is
                            NULL for the NULL indicator
    int32 VALUE             the argument of FETCHSIZE and OUTPUT STREAM RESULT
    session-parts N         (contents-request, after each segment line) the
                            segment begins with N session parts (SESSION
                            CONTEXT, STATEMENT CONTEXT, DROP STATEMENT ID,
                            CLIENT INFO, PROFILE, in this order, each well
                            formed), or "session-parts refused: TEXT"

Integers are decimal (ids unsigned), DOUBLE values and byte strings upper-case
hexadecimal (DOUBLE as its 8 little-endian bytes).

    codec_bridge.py describe-request FILE   the request in FILE
    codec_bridge.py describe-reply FILE     the reply in FILE
    codec_bridge.py samples                 packets built by the codec:
                                            "sample NAME request|reply HEX",
                                            the description, "end"

    codec_bridge.py contents-request FILE   describe-request with the content lines
    codec_bridge.py contents-reply FILE     describe-reply with the content lines
    codec_bridge.py reply-list              names of the replies below, one a line
    codec_bridge.py reply NAME              "reply NAME", "hex HEX", the reading
    codec_bridge.py replies                 the same for every reply of the list
    codec_bridge.py reply-truncations NAME  "truncation K valid|invalid" for the
                                            first K bytes of the reply, K from 0
                                            to its length - 1
    codec_bridge.py read-reply FILE         the reading of the bytes in FILE
    codec_bridge.py read-replies FILE       the reading of each packet in FILE,
                                            one a line in hexadecimal, in order

A packet the codec refuses prints "refused: " and the codec's message.

The reading is what a conforming client reads from a reply it received (all
the bytes given): "invalid" when it must refuse it, else "valid" and the
description of what it finds after validation (lengths normalised; segments
and parts as its walk finds them), then "end". Besides the lines above:

    error-missing           (after a segment line) an ERROR segment without
                            an ERROR part
    error ...               the ERROR entries the client reads, in order
                            (those of the first ERROR part of an ERROR segment)
    error-ignored           an ERROR part whose entries the client does not
                            read: in a RETURN segment, or not the first one
    error-stop N            entry N reaches past the part: it and the entries
                            after it are not read
    flags RESULT DDL        TRANSACTION FLAGS: the transaction result code
                            (0..9) before the caller's flag is applied; DDL
                            1 or 0, or - when option 3 is absent
    sequence-info HEX       STATEMENT CONTEXT: the statement sequence info
    copy HEX                RESULTSET and OUTPUTPARAMETERS: the 16 header
                            bytes as validated and the data, what a copy
                            of the part out of the reply holds
    content refused: TEXT   the codec's strict reading of the content fails
"""

import struct
import sys

import calder_testserver.protocol as p

SINGLE_LINE_KINDS = {27, 29, 34, 38, 39, 42, 43, 44, 64, 67, 68, 69, 70}
MULTI_LINE_KINDS = {15, 72, 73, 74}
ID_LIST_KINDS = {10, 13, 30, 75}
PAIR_KINDS = {57, 71}
INT32_KINDS = {45, 59}


def value_text(option):
    if option.type == p.TypeCode.DOUBLE:
        return struct.pack("<d", option.value).hex().upper()
    if option.type in (p.TypeCode.STRING, p.TypeCode.NSTRING, p.TypeCode.BSTRING):
        return option.value.hex().upper()
    return str(int(option.value))


def option_line(option):
    return "option %d %d %s" % (option.id, option.type, value_text(option))


def describe_part(part, contents=False):
    lines = ["part kind=%d attributes=%d arguments=%d" %
             (part.kind, part.attributes, part.argument_count),
             "data " + part.data.hex().upper()]
    if part.kind in SINGLE_LINE_KINDS:
        lines += [option_line(o) for o in p.decode_options(part)]
    elif part.kind in MULTI_LINE_KINDS:
        for number, options in enumerate(p.decode_multiline_options(part), 1):
            lines.append("line %d" % number)
            lines += [option_line(o) for o in options]
    elif part.kind == p.PartKind.ERROR:
        for e in p.decode_error_part(part):
            lines.append("error %d %d %d %s %s" % (e.code, e.position, e.level,
                                                   e.sql_state.hex().upper(),
                                                   e.text.hex().upper()))
    elif contents and part.kind in PAIR_KINDS:
        lines += ["pair %s %s" % (key.hex().upper(), "NULL" if value is None else
                                   value.hex().upper())
                  for key, value in p.decode_client_info(part)]
    elif contents and part.kind in INT32_KINDS:
        lines.append("int32 %d" % p.decode_fetch_size(part))
    elif part.kind in ID_LIST_KINDS:
        lines += ["id %d" % i for i in p.decode_id_list(part)]
    elif part.kind == p.PartKind.READLOB_REQUEST:
        lines += ["readlob %d %d %d" % (r.locator, r.offset, r.length)
                  for r in p.decode_readlob_requests(part)]
    elif part.kind == p.PartKind.FINDLOB_REQUEST:
        lines += ["findlob %d %d %s" % (r.locator, r.start, r.pattern.hex().upper())
                  for r in p.decode_findlob_requests(part)]
    return lines


def session_parts_line(segment):
    try:
        return "session-parts %d" % p.session_parts(segment).count
    except p.ProtocolError as error:
        return "session-parts refused: %s" % error


def describe(packet, request, contents=False):
    lines = ["packet session=%d count=%d segments=%d" %
             (packet.session_id, packet.packet_count, len(packet.segments))]
    for s in packet.segments:
        if request:
            lines.append("segment kind=1 type=%d commit=%d options=%d parts=%d" %
                         (s.message_type, s.commit, s.command_options, len(s.parts)))
            if contents:
                lines.append(session_parts_line(s))
        else:
            lines.append("segment kind=%d function=%d parts=%d" %
                         (s.kind, s.function_code, len(s.parts)))
        for part in s.parts:
            lines += describe_part(part, contents)
    return lines


def describe_file(path, request, contents=False):
    data = open(path, "rb").read()
    try:
        packet = p.decode_request(data) if request else p.decode_reply(data)
        lines = describe(packet, request, contents)
    except p.ProtocolError as error:
        lines = ["refused: %s" % error]
    print("\n".join(lines))


O = p.Option
T = p.TypeCode


def samples():
    """(name, is_request, packet) of packets the codec builds."""
    every_type = [O(1, T.TINYINT, 255), O(2, T.INT, -5), O(3, T.BIGINT, -(2 ** 63)),
                  O(4, T.DOUBLE, -0.25), O(5, T.BOOLEAN, True), O(6, T.STRING, b"text"),
                  O(7, T.NSTRING, b""), O(8, T.BSTRING, bytes(range(32)))]
    yield "reply_every_option_type", False, p.Packet(
        [p.ReplySegment(2, [p.options_part(p.PartKind.CONNECTOPTIONS, every_type)])],
        session_id=2 ** 62, packet_count=7)
    yield "reply_error_segment", False, p.Packet([p.error_segment(
        [p.ErrorEntry(-10108, b"connection refused", level=2, position=4,
                      sql_state=b"08S01"),
         p.ErrorEntry(7, b"warning", level=0),
         p.ErrorEntry(1, b"", level=1)], function_code=5,
        parts=[p.options_part(p.PartKind.TRANSACTION_FLAGS,
                              [O(0, T.BOOLEAN, True), O(2, T.INT, 3)])])])
    yield "reply_multiline_and_ids", False, p.Packet([
        p.ReplySegment(5, [
            p.multiline_options_part(p.PartKind.TOPOLOGY_INFORMATION,
                                     [[O(1, T.STRING, b"host1"), O(2, T.INT, 30015)],
                                      [], [O(3, T.BOOLEAN, False)]]),
            p.id_list_part(p.PartKind.RESULTSETID, [2 ** 64 - 1, 0, 12345]),
            p.Part(p.PartKind.RESULTSET, bytes(range(13)), argument_count=1,
                   attributes=p.PartAttributes.LAST_PACKET |
                   p.PartAttributes.RESULTSET_CLOSED),
        ]),
        p.ReplySegment(2, [p.Part(p.PartKind.ROWSAFFECTED, struct.pack("<i", 1), 1)]),
    ], session_id=99, packet_count=-1)
    yield "reply_big_argument_count", False, p.Packet([p.ReplySegment(
        2, [p.id_list_part(p.PartKind.STATEMENTID, list(range(32768)))])])
    yield "reply_empty", False, p.Packet([])
    yield "request_contents", True, p.Packet([p.RequestSegment(
        p.MessageType.EXECUTEDIRECT, [
            p.Part(p.PartKind.COMMAND, b"select * from dummy", 1),
            p.workload_replay_context_part(b"x" * 40000),
            p.readlob_request_part([p.ReadLobRequest(2 ** 63, 1, 1024)]),
            p.findlob_request_part([p.FindLobRequest(5, 0, b"needle")]),
            p.client_info_part([(b"APPLICATION", b"app"), (b"USER", None)]),
        ], commit=1, command_options=0x21)], session_id=1, packet_count=2,
        varpart_size=50000)


def print_samples():
    for name, request, packet in samples():
        data = p.encode_request(packet) if request else p.encode_reply(packet)
        decoded = p.decode_request(data) if request else p.decode_reply(data)
        print("sample %s %s %s" % (name, "request" if request else "reply", data.hex().upper()))
        print("\n".join(describe(decoded, request)))
        print("end")


def read_part_lines(part, read_errors=True):
    """The reading of one part of a validated reply; read_errors: the part is
    the ERROR part whose entries the client reads."""
    lines = ["part kind=%d attributes=%d arguments=%d" %
             (part.kind, part.attributes, part.argument_count),
             "data " + part.data.hex().upper()]
    if part.kind == p.PartKind.ERROR and not read_errors:
        return lines + ["error-ignored"]
    if part.kind == p.PartKind.ERROR:
        reading = p.read_error_entries(part)
        lines += ["error %d %d %d %s %s" % (e.code, e.position, e.level,
                                            e.sql_state.hex().upper(), e.text.hex().upper())
                  for e in reading.entries]
        if reading.stop is not None:
            lines.append("error-stop %d" % reading.stop)
        return lines
    try:
        lines += describe_part(p.Part(part.kind, part.data, part.argument_count,
                                      part.attributes), contents=True)[2:]
    except p.ProtocolError as error:
        lines.append("content refused: %s" % error)
    if part.kind == p.PartKind.TRANSACTION_FLAGS:
        flags = p.evaluate_transaction_flags(part)
        lines.append("flags %d %s" % (flags.result, "-" if flags.ddl_autocommit is None
                                      else int(flags.ddl_autocommit)))
    elif part.kind == p.PartKind.STATEMENT_CONTEXT:
        info = p.read_statement_sequence_info(part)
        if info is not None:
            lines.append("sequence-info " + info.hex().upper())
    elif part.kind in (p.PartKind.RESULTSET, p.PartKind.OUTPUTPARAMETERS):
        lines.append("copy " + p.heap_copy(part).hex().upper())
    return lines


def reading_lines(data):
    """The client's reading of the received bytes, ending in "end"."""
    reply = p.read_reply(data)
    if reply is None:
        return ["invalid", "end"]
    lines = ["valid", "packet session=%d count=%d segments=%d" %
             (reply.session_id, reply.packet_count, len(reply.segments))]
    for s in reply.segments:
        lines.append("segment kind=%d function=%d parts=%d" %
                     (s.kind, s.function_code, len(s.parts)))
        error_part = s.find(p.PartKind.ERROR) if s.kind == p.SegmentKind.ERROR else None
        if s.kind == p.SegmentKind.ERROR and error_part is None:
            lines.append("error-missing")
        for part in s.parts:
            lines += read_part_lines(part, part is error_part)
    return lines + ["end"]


def reply_bytes(name):
    replies = p.catalogue()
    if name not in replies:
        raise SystemExit("unknown reply %r; see reply-list" % name)
    return replies[name]


def print_reply(name):
    data = reply_bytes(name)
    print("\n".join(["reply " + name, "hex " + data.hex().upper()] + reading_lines(data)))


def print_truncations(name):
    data = reply_bytes(name)
    print("\n".join("truncation %d %s" % (k, "invalid" if p.read_reply(data[:k]) is None
                                           else "valid") for k in range(len(data))))


def main(argv):
    if len(argv) == 3 and argv[1] in ("describe-request", "describe-reply"):
        describe_file(argv[2], argv[1] == "describe-request")
    elif len(argv) == 3 and argv[1] in ("contents-request", "contents-reply"):
        describe_file(argv[2], argv[1] == "contents-request", contents=True)
    elif len(argv) == 2 and argv[1] == "samples":
        print_samples()
    elif len(argv) == 2 and argv[1] == "replies":
        for name in p.catalogue():
            print_reply(name)
    elif len(argv) == 2 and argv[1] == "reply-list":
        print("\n".join(p.catalogue()))
    elif len(argv) == 3 and argv[1] == "reply":
        print_reply(argv[2])
    elif len(argv) == 3 and argv[1] == "reply-truncations":
        print_truncations(argv[2])
    elif len(argv) == 3 and argv[1] == "read-reply":
        print("\n".join(reading_lines(open(argv[2], "rb").read())))
    elif len(argv) == 3 and argv[1] == "read-replies":
        for line in open(argv[2]).read().splitlines():
            print("\n".join(reading_lines(bytes.fromhex(line))))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
