"""Named replies for the tests of a client's reply reading: valid ones as a
server sends them, and broken ones made from them.

    valid_replies()    name -> Packet: RETURN and ERROR segments with their
                       function codes and the usual parts (ERROR entries of
                       every level, TRANSACTION FLAGS, STATEMENT CONTEXT,
                       result sets, output parameters, rows affected), an
                       empty RETURN segment for each function code, the
                       most parts a segment may hold
    broken_replies()   name -> bytes: each header length and count of a
                       valid reply too small, too large, negative and
                       misaligned; missing pad bytes; an ERROR entry whose
                       text runs past its part; 32,768 parts; truncations
    catalogue()        name -> bytes of both, valid ones first

What a client should read from each is reply_reading's business; the names
say what was done to the bytes, not whether the client accepts them.
"""

import functools
import struct

from .broken import locate, patch_bytes, patch_field
from .contents import id_list_part
from .error_part import ErrorEntry, error_entry_size, error_part, error_segment
from .options import Option, options_part
from .packet import MAX_PARTS_PER_SEGMENT, Packet, Part, ReplySegment, encode_reply
from .session_parts import Location, SessionContext, session_context_part
from .transaction_flags import transaction_flags_part
from .vocabulary import (TRANSACTION_STARTING_FUNCTION_CODES, ErrorLevel, FunctionCode,
                         PartAttributes, PartKind, StatementContextOption, TransactionFlag,
                         TypeCode)

F = TransactionFlag
T = TypeCode
SESSION_ID = 0x0123456789ABCDEF
SEQUENCE_INFO = bytes(range(1, 21))


def statement_context(sequence_info: bytes = SEQUENCE_INFO, extra=()) -> Part:
    return options_part(PartKind.STATEMENT_CONTEXT, [
        Option(StatementContextOption.STATEMENT_SEQUENCE_INFO, T.BSTRING, sequence_info),
        Option(StatementContextOption.SERVER_PROCESSING_TIME, T.BIGINT, 1234),
        *extra])


def _int32_part(kind: int, *values: int) -> Part:
    return Part(kind, b"".join(struct.pack("<i", v) for v in values), len(values))


def valid_replies() -> dict[str, Packet]:
    rows = bytes(range(40))  # two rows of opaque row bytes
    replies = {
        "empty": Packet([]),
        "ddl": [ReplySegment(FunctionCode.DDL, [
            transaction_flags_part({F.COMMITTED: True, F.DDL_COMMIT_MODE: True})])],
        "insert_rows_affected": [ReplySegment(FunctionCode.DML_2, [
            _int32_part(PartKind.ROWSAFFECTED, 3), statement_context(),
            transaction_flags_part({F.WRITE_TRANSACTION_STARTED: True})])],
        "batch_rows_affected": [ReplySegment(FunctionCode.DML_3, [
            _int32_part(PartKind.ROWSAFFECTED, 1, -2, 0, -3)])],
        "query_result_set": [ReplySegment(FunctionCode.QUERY, [
            Part(PartKind.RESULTSETMETADATA, bytes(48), 2),
            id_list_part(PartKind.RESULTSETID, [0xFEDCBA9876543210]),
            Part(PartKind.RESULTSET, rows, 2,
                 PartAttributes.LAST_PACKET | PartAttributes.RESULTSET_CLOSED),
            statement_context(extra=[Option(StatementContextOption.CURRENT_SCHEMA, T.STRING,
                                            b"SYSTEM")])])],
        "query_first_packet": [ReplySegment(FunctionCode.QUERY, [
            id_list_part(PartKind.RESULTSETID, [7]),
            Part(PartKind.RESULTSET, rows[:13], 1, PartAttributes.FIRST_PACKET)])],
        "procedure_output_parameters": [ReplySegment(FunctionCode.PROCEDURE_CALL, [
            Part(PartKind.OUTPUTPARAMETERS, b"\x01\x02\x03", 1)])],
        "commit": [ReplySegment(FunctionCode.COMMIT, [
            transaction_flags_part({F.COMMITTED: True})])],
        "rollback": [ReplySegment(FunctionCode.ROLLBACK, [
            transaction_flags_part({F.ROLLED_BACK: True})])],
        "flags_committed_write_started": [ReplySegment(FunctionCode.COMMIT, [
            transaction_flags_part({F.COMMITTED: True, F.WRITE_TRANSACTION_STARTED: True})])],
        "flags_rolled_back_write_started_closing": [ReplySegment(FunctionCode.DML_2, [
            transaction_flags_part({F.ROLLED_BACK: True, F.WRITE_TRANSACTION_STARTED: True,
                                    F.SESSION_CLOSING: True})])],
        "flags_rolled_back_no_write_false": [ReplySegment(FunctionCode.ROLLBACK, [
            transaction_flags_part({F.ROLLED_BACK: True,
                                    F.NO_WRITE_TRANSACTION_STARTED: False})])],
        "flags_ddl_commit_mode_false": [ReplySegment(FunctionCode.DDL, [
            transaction_flags_part({F.DDL_COMMIT_MODE: False})])],
        "flags_isolation_level_and_no_write": [ReplySegment(FunctionCode.QUERY, [
            transaction_flags_part({F.NEW_ISOLATION_LEVEL: 3,
                                    F.NO_WRITE_TRANSACTION_STARTED: True})])],
        "flags_all_false": [ReplySegment(FunctionCode.DML_4, [
            transaction_flags_part({flag: False for flag in F if
                                    flag != F.NEW_ISOLATION_LEVEL})])],
        "statement_context_sequence_info_second": [ReplySegment(FunctionCode.QUERY, [
            options_part(PartKind.STATEMENT_CONTEXT, [
                Option(StatementContextOption.SERVER_PROCESSING_TIME, T.BIGINT, 5),
                Option(StatementContextOption.STATEMENT_SEQUENCE_INFO, T.BSTRING, b""),
                Option(StatementContextOption.STATEMENT_SEQUENCE_INFO, T.BSTRING, b"seq"),
                Option(StatementContextOption.CLIENT_RECONNECT_WAIT_TIMEOUT, T.INT, 30)])])],
        "error_single": [error_segment([
            ErrorEntry(259, "invalid table name:  Could not find table/view T1", position=14,
                       sql_state="42S02")], FunctionCode.QUERY)],
        "error_warnings_and_errors": [error_segment([
            ErrorEntry(1347, "not recommended", ErrorLevel.WARNING, sql_state="01000"),
            ErrorEntry(301, "unique constraint violated", ErrorLevel.ERROR, 7, "23000"),
            ErrorEntry(-10807, "Connection down", ErrorLevel.RELEASES_CONNECTION),
            ErrorEntry(0, "", ErrorLevel.WARNING)], FunctionCode.DML_2,
            parts=(transaction_flags_part({F.ROLLED_BACK: True}),))],
        "warning_only": [error_segment([
            ErrorEntry(1347, "a warning of six", ErrorLevel.WARNING, sql_state="01000")],
            FunctionCode.DDL)],
        "error_text_utf8": [error_segment([
            ErrorEntry(-1, "Größe überschritten \u20ac", sql_state="HY000")])],
        "error_segment_without_error_part": [ReplySegment(
            FunctionCode.QUERY, [statement_context()], kind=5)],
        "error_and_statement_context": [error_segment(
            [ErrorEntry(129, "transaction rolled back by an internal error", level=1)],
            FunctionCode.QUERY, parts=(statement_context(), transaction_flags_part(
                {F.ROLLED_BACK: True})))],
        "return_segment_with_error_part": [ReplySegment(FunctionCode.DDL, [
            error_part([ErrorEntry(1347, "not read", ErrorLevel.WARNING)])])],
        "error_segment_with_two_error_parts": [error_segment(
            [ErrorEntry(301, "read", sql_state="23000")], FunctionCode.DML_2,
            parts=(error_part([ErrorEntry(302, "not read")]),))],
        "two_segments": [
            ReplySegment(FunctionCode.DML_2, [_int32_part(PartKind.ROWSAFFECTED, 1)]),
            error_segment([ErrorEntry(301, "unique constraint violated", sql_state="23000")],
                          FunctionCode.DML_2)],
        "session_context_and_flags": [ReplySegment(FunctionCode.DML_2, [
            session_context_part(SessionContext(Location(1, b"primary", 30015),
                                                Location(2, b"anchor", 30041))),
            transaction_flags_part({F.WRITE_TRANSACTION_STARTED: True})])],
    }
    for code in sorted({*FunctionCode, *TRANSACTION_STARTING_FUNCTION_CODES}):
        replies[f"function_code_{code}"] = [ReplySegment(code)]
    replies["result_set_big_argument_count"] = [ReplySegment(FunctionCode.QUERY, [
        Part(PartKind.RESULTSET, bytes(40000), 40000, PartAttributes.LAST_PACKET)])]
    replies["parts_32767"] = [ReplySegment(FunctionCode.QUERY, [
        Part(PartKind.ROWSAFFECTED)] * MAX_PARTS_PER_SEGMENT)]
    return {name: (r if isinstance(r, Packet) else
                   Packet(r, session_id=SESSION_ID, packet_count=4))
            for name, r in replies.items()}


def _field_variants(name: str, data: bytes, path: str) -> dict[str, bytes]:
    """The field at path too small, too large, negative, zero and the
    largest signed value; a length also misaligned. Counts step by 1,
    lengths by 8."""
    field = locate(data, path)
    value = struct.unpack_from(field.fmt, data, field.offset)[0]
    bits = 8 * field.size
    step = 1 if path.endswith("count") else 8
    variants = {"small": value - step, "large": value + step, "negative": -step, "zero": 0,
                "huge": (1 << (bits - 1)) - 1}
    if step == 8:
        variants["misaligned"] = value + 3
    mask = (1 << bits) - 1
    seen = {value}
    patched = {}
    for how, v in variants.items():
        if v & mask not in seen and not (how == "small" and v < 0):
            seen.add(v & mask)
            patched[f"{name}.{path}.{how}"] = patch_field(data, path, v & mask)
    return patched


def _missing_pad(data: bytes, missing: int) -> bytes:
    """data without its last `missing` bytes, the varpart length telling the
    bytes present."""
    cut = data[:len(data) - missing]
    return patch_field(cut, "varpart_length", len(cut) - 32)


def broken_replies() -> dict[str, bytes]:
    valid = {name: encode_reply(p) for name, p in valid_replies().items()}
    broken = {}
    rows = valid["query_result_set"]
    errors = valid["error_warnings_and_errors"]
    two = valid["two_segments"]
    for name, data in (("query_result_set", rows), ("two_segments", two)):
        for path in ("varpart_length", "varpart_size", "segment_count", "segment[0].length",
                     "segment[0].offset", "segment[0].part_count",
                     "segment[0].part[0].buffer_length", "segment[0].part[0].buffer_size",
                     "segment[0].part[0].argument_count"):
            broken.update(_field_variants(name, data, path))
    for path in ("segment[1].length", "segment[1].part[0].buffer_length"):
        broken.update(_field_variants("two_segments", two, path))
    for path in ("segment[0].part[3].buffer_length", "segment[0].part[1].buffer_length"):
        broken.update(_field_variants("query_result_set", rows, path))
    for path in ("segment[0].part[0].buffer_length", "segment[0].part[0].argument_count"):
        broken.update(_field_variants("error_warnings_and_errors", errors, path))

    # the last part lacks pad bytes; valid only up to 7 and only at the very end
    single = valid["procedure_output_parameters"]  # 3 data bytes, 5 pad bytes
    broken["missing_pad.last_part_5"] = _missing_pad(single, 5)
    broken["missing_pad.last_part_8"] = _missing_pad(single, 8)
    broken["missing_pad.last_part_5_buffer_length_8"] = patch_field(
        _missing_pad(single, 5), "segment[0].part[0].buffer_length", 8)
    first_of_two = encode_reply(Packet([
        ReplySegment(FunctionCode.PROCEDURE_CALL, [Part(PartKind.OUTPUTPARAMETERS, b"abc", 1),
                                                   Part(PartKind.ROWSAFFECTED, b"", 0)])]))
    broken["missing_pad.not_last_part"] = _missing_pad(
        patch_field(first_of_two, "segment[0].part[1].buffer_length", 3), 5)

    # ERROR entries whose text runs past the part
    one = encode_reply(Packet([error_segment([ErrorEntry(259, "table not found",
                                                         sql_state="42S02")])]))
    text_length = locate(one, "segment[0].part[0].data").offset + 8
    broken["error_text_past_part.single"] = patch_bytes(one, text_length,
                                                        struct.pack("<i", 100))
    broken["error_text_negative_length.single"] = patch_bytes(one, text_length,
                                                              struct.pack("<i", -1))
    second_text_length = (locate(errors, "segment[0].part[0].data").offset
                          + error_entry_size(len(b"not recommended")) + 8)
    broken["error_text_past_part.second_entry"] = patch_bytes(errors, second_text_length,
                                                              struct.pack("<i", 1000))
    broken["error_more_entries_than_bytes"] = patch_field(
        one, "segment[0].part[0].argument_count", 3)

    # counts
    more = valid["parts_32767"] + bytes([PartKind.ROWSAFFECTED]) + bytes(15)  # one part more
    for path, value in (("varpart_length", len(more) - 32), ("varpart_size", len(more) - 32),
                        ("segment[0].length", len(more) - 32), ("segment[0].part_count", 32768)):
        more = patch_field(more, path, value)
    broken["parts_32768"] = more
    broken["part_count_32768"] = patch_field(rows, "segment[0].part_count", 32768)
    broken["part_count_65535"] = patch_field(rows, "segment[0].part_count", 65535)
    broken["segment_count_65535"] = patch_field(rows, "segment_count", 65535)
    broken["segment_kind_9"] = patch_field(rows, "segment[0].kind", 9)

    # the varpart length below one segment header, in the bytes as received
    broken["varpart_length_16_as_received"] = patch_field(rows, "varpart_length", 16)[:48]
    broken["varpart_length_16_full_bytes"] = patch_field(rows, "varpart_length", 16)
    broken["bytes_31"] = valid["empty"][:31]
    broken["trailing_bytes"] = patch_field(rows + bytes(8), "varpart_length",
                                           len(rows) + 8 - 32)
    return broken


def catalogue() -> dict[str, bytes]:
    return dict(_catalogue())


@functools.cache
def _catalogue() -> dict[str, bytes]:
    replies = {name: encode_reply(p) for name, p in valid_replies().items()}
    replies.update(broken_replies())
    return replies
