"""The parts a client puts in front of its own parts when it begins a request
segment, each only when the session needs it, always in this order:

    SESSION CONTEXT    six options: 1 INT primary site/volume id, 2 STRING
                       primary host, 3 INT primary port, 4 INT anchor
                       site/volume id, 5 STRING anchor host, 6 INT anchor port
    STATEMENT CONTEXT  1 BSTRING the statement sequence info the server sent
                       last; 4 TINYINT 2 on a PREPARE that asks for it; 5
                       BIGINT the query timeout when above 0. Never in a
                       BRISC STREAM segment
    DROP STATEMENT ID  8-byte ids of statements to drop
    CLIENT INFO        key/value pairs (contents.py)
    PROFILE            argument count 2: 0 BIGINT and 1 BIGINT, two times of
                       the session (-1 until the client fills them in just
                       before sending)

The decoders check that a part holds exactly that content; session_parts
checks the order of the leading parts of a request segment.
"""

from dataclasses import dataclass

from .contents import decode_client_info, decode_id_list
from .errors import ProtocolError
from .options import Option, decode_options, options_part
from .packet import Part, RequestSegment
from .vocabulary import (MessageType, PartKind, ProfileOption, SessionContextOption,
                         StatementContextOption, TypeCode, printed_name)

PREPARE_FLAG = 2  # value of option 4 in a PREPARE that asks for it
UNSET_PROFILE_TIME = -1

# Kinds of the leading session parts, in the order a client writes them.
SESSION_PART_ORDER = (PartKind.SESSION_CONTEXT, PartKind.STATEMENT_CONTEXT,
                      PartKind.DROP_STATEMENT_ID, PartKind.CLIENT_INFO, PartKind.PROFILE)


@dataclass(frozen=True)
class Location:
    site_volume_id: int
    host: bytes
    port: int


@dataclass(frozen=True)
class SessionContext:
    primary: Location
    anchor: Location


@dataclass(frozen=True)
class StatementContext:
    sequence_info: bytes
    prepare_flag: bool = False  # option 4 with value 2
    query_timeout: int | None = None  # option 5, above 0 when present


def _typed(part: Part, expected: list[tuple[int, int]]) -> list[Option]:
    """The options of part, which must carry exactly these (id, type) pairs
    in order."""
    options = decode_options(part)
    found = [(o.id, o.type) for o in options]
    if found != expected:
        raise ProtocolError(f"{printed_name(PartKind, part.kind)} part holds the options "
                            f"(id, type) {found}, not {expected}")
    return options


_S = SessionContextOption
_SESSION_CONTEXT = [(_S.PRIMARY_SITE_VOLUME_ID, TypeCode.INT), (_S.PRIMARY_HOST, TypeCode.STRING),
                    (_S.PRIMARY_PORT, TypeCode.INT), (_S.ANCHOR_SITE_VOLUME_ID, TypeCode.INT),
                    (_S.ANCHOR_HOST, TypeCode.STRING), (_S.ANCHOR_PORT, TypeCode.INT)]


def session_context_part(context: SessionContext) -> Part:
    values = [context.primary.site_volume_id, context.primary.host, context.primary.port,
              context.anchor.site_volume_id, context.anchor.host, context.anchor.port]
    return options_part(PartKind.SESSION_CONTEXT,
                        [Option(i, t, v) for (i, t), v in zip(_SESSION_CONTEXT, values)])


def decode_session_context(part: Part) -> SessionContext:
    v = [o.value for o in _typed(part, _SESSION_CONTEXT)]
    return SessionContext(Location(v[0], v[1], v[2]), Location(v[3], v[4], v[5]))


def statement_context_part(context: StatementContext) -> Part:
    options = [Option(StatementContextOption.STATEMENT_SEQUENCE_INFO, TypeCode.BSTRING,
                      context.sequence_info)]
    if context.prepare_flag:
        options.append(Option(StatementContextOption.FLAGS, TypeCode.TINYINT, PREPARE_FLAG))
    if context.query_timeout is not None:
        options.append(Option(StatementContextOption.QUERY_TIMEOUT, TypeCode.BIGINT,
                              context.query_timeout))
    return options_part(PartKind.STATEMENT_CONTEXT, options)


def decode_statement_context(part: Part) -> StatementContext:
    """A request's STATEMENT CONTEXT part: option 1, then optionally 4 (value
    2) and 5 (above 0), in that order."""
    options = decode_options(part)
    expected = [(StatementContextOption.STATEMENT_SEQUENCE_INFO, TypeCode.BSTRING)]
    values = {o.id: o.value for o in options}
    if StatementContextOption.FLAGS in values:
        expected.append((StatementContextOption.FLAGS, TypeCode.TINYINT))
    if StatementContextOption.QUERY_TIMEOUT in values:
        expected.append((StatementContextOption.QUERY_TIMEOUT, TypeCode.BIGINT))
    _typed(part, expected)
    flags = values.get(StatementContextOption.FLAGS, PREPARE_FLAG)
    timeout = values.get(StatementContextOption.QUERY_TIMEOUT)
    if flags != PREPARE_FLAG:
        raise ProtocolError(f"STATEMENT CONTEXT option 4 is {flags}, not {PREPARE_FLAG}")
    if timeout is not None and timeout <= 0:
        raise ProtocolError(f"STATEMENT CONTEXT carries the query timeout {timeout}")
    return StatementContext(values[StatementContextOption.STATEMENT_SEQUENCE_INFO],
                            StatementContextOption.FLAGS in values, timeout)


_PROFILE = [(ProfileOption.FIRST_TIME, TypeCode.BIGINT), (ProfileOption.SECOND_TIME,
                                                          TypeCode.BIGINT)]


def profile_part(first: int = UNSET_PROFILE_TIME, second: int = UNSET_PROFILE_TIME) -> Part:
    return options_part(PartKind.PROFILE, [Option(i, t, v)
                                           for (i, t), v in zip(_PROFILE, (first, second))])


def decode_profile(part: Part) -> tuple[int, int]:
    """The two times of a PROFILE part."""
    first, second = (o.value for o in _typed(part, _PROFILE))
    return first, second


@dataclass
class SessionParts:
    """The leading session parts of a request segment, None when absent."""
    session_context: SessionContext | None = None
    statement_context: StatementContext | None = None
    dropped_statement_ids: list[int] | None = None
    client_info: list[tuple[bytes, bytes | None]] | None = None
    profile: tuple[int, int] | None = None
    count: int = 0  # number of leading parts they take


_DECODERS = {
    PartKind.SESSION_CONTEXT: ("session_context", decode_session_context),
    PartKind.STATEMENT_CONTEXT: ("statement_context", decode_statement_context),
    PartKind.DROP_STATEMENT_ID: ("dropped_statement_ids", decode_id_list),
    PartKind.CLIENT_INFO: ("client_info", decode_client_info),
    PartKind.PROFILE: ("profile", decode_profile),
}


def session_parts(segment: RequestSegment) -> SessionParts:
    """The session parts in front of the segment's own parts; ProtocolError
    when one of them is out of order, repeated or malformed, or when a BRISC
    STREAM segment carries a STATEMENT CONTEXT."""
    found = SessionParts()
    order = 0
    for part in segment.parts:
        if part.kind not in SESSION_PART_ORDER[order:]:
            break
        order = SESSION_PART_ORDER.index(part.kind) + 1
        name, decode = _DECODERS[part.kind]
        setattr(found, name, decode(part))
        found.count += 1
    for part in segment.parts[found.count:]:
        if part.kind in (PartKind.SESSION_CONTEXT, PartKind.PROFILE):
            raise ProtocolError(f"{printed_name(PartKind, part.kind)} part after the "
                                "segment's own parts or out of order")
    if (segment.message_type == MessageType.BRISC_STREAM
            and found.statement_context is not None):
        raise ProtocolError("a BRISC STREAM segment carries a STATEMENT CONTEXT part")
    return found
