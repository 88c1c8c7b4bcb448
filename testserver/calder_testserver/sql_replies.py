"""The replies of the session's SQL, transaction and housekeeping requests
(docs/wire-protocol.md, "Transactions and session state"): one segment, its
parts in this order, each only when there is something to say:

    ROWSAFFECTED        one int32 (writes), one per row of parameters
    STATEMENT CONTEXT   option 1 BSTRING, the statement sequence info; option
                        2 BIGINT, the server processing time in microseconds;
                        option 3 STRING, the current schema in CESU-8; option
                        6 INT, the reconnect wait timeout in seconds; option 7
                        BIGINT, the server CPU time in microseconds; option 8
                        BIGINT, the server memory usage in bytes
    TRANSACTION FLAGS   the flags of the outcome, or those a test armed
    SESSION VARIABLE    name/value pairs; a NULL value unsets the variable

An SQL error is an ERROR segment (level 1, SQL state HY000) with the
function code the statement would have had.
"""

import struct
from dataclasses import dataclass

from .cesu8_reference import cesu8
from .protocol import (ErrorEntry, Option, Packet, Part, PartKind, ReplySegment,
                       StatementContextOption, TypeCode, client_info_part, encode_reply,
                       error_segment, options_part, transaction_flags_part)

SQL_STATE = b"HY000"


@dataclass(frozen=True)
class ServerFigures:
    """What the server spent on a request: microseconds of wall-clock and of
    CPU time, and the bytes of the row data it built."""
    processing_time: int
    cpu_time: int
    memory_usage: int


def statement_context(schema: str | None, reconnect_wait_timeout: int | None,
                      sequence_info: bytes | None = None,
                      figures: ServerFigures | None = None) -> list[Part]:
    """The STATEMENT CONTEXT part of a reply, when it has something to say."""
    C = StatementContextOption
    options = []
    if sequence_info is not None:
        options.append(Option(C.STATEMENT_SEQUENCE_INFO, TypeCode.BSTRING, sequence_info))
    if figures is not None:
        options.append(Option(C.SERVER_PROCESSING_TIME, TypeCode.BIGINT,
                              figures.processing_time))
    if schema is not None:
        options.append(Option(C.CURRENT_SCHEMA, TypeCode.STRING, cesu8(schema)))
    if reconnect_wait_timeout is not None:
        options.append(Option(C.CLIENT_RECONNECT_WAIT_TIMEOUT, TypeCode.INT,
                              reconnect_wait_timeout))
    if figures is not None:
        options += [Option(C.SERVER_CPU_TIME, TypeCode.BIGINT, figures.cpu_time),
                    Option(C.SERVER_MEMORY_USAGE, TypeCode.BIGINT, figures.memory_usage)]
    return [options_part(PartKind.STATEMENT_CONTEXT, options)] if options else []


def rows_affected_part(counts: list[int]) -> Part:
    return Part(PartKind.ROWSAFFECTED, struct.pack(f"<{len(counts)}i", *counts), len(counts))


def reply_parts(rows_affected: int | list[int] | None = None, schema: str | None = None,
                flags=(), variables=(), reconnect_wait_timeout: int | None = None,
                sequence_info: bytes | None = None,
                figures: ServerFigures | None = None) -> list[Part]:
    """flags: (id, value) pairs or a dict; variables: (name, value or None);
    rows_affected: a count, or one count per row of parameters."""
    parts = []
    if rows_affected is not None:
        parts.append(rows_affected_part([rows_affected] if isinstance(rows_affected, int)
                                        else rows_affected))
    parts += statement_context(schema, reconnect_wait_timeout, sequence_info, figures)
    if flags:
        parts.append(transaction_flags_part(flags))
    if variables:
        parts.append(client_info_part(list(variables), PartKind.SESSION_VARIABLE))
    return parts


def reply(function_code: int, parts: list[Part], session_id: int, packet_count: int) -> bytes:
    return encode_reply(Packet([ReplySegment(function_code, parts)], session_id, packet_count))


def error_reply(entry: ErrorEntry | list[ErrorEntry], function_code: int, parts: list[Part],
                session_id: int, packet_count: int) -> bytes:
    entries = entry if isinstance(entry, list) else [entry]
    return encode_reply(Packet([error_segment(entries, function_code, tuple(parts))],
                               session_id, packet_count))


def sql_error_entry(code: int, text: str, position: int = 0) -> ErrorEntry:
    return ErrorEntry(code, text, sql_state=SQL_STATE, position=position)
