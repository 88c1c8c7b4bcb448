import pytest

from calder_testserver.protocol import (Location, MessageType, Option, Packet, Part, PartKind,
                                        ProtocolError, RequestSegment, SessionContext,
                                        StatementContext, TypeCode, client_info_part,
                                        decode_profile, decode_request,
                                        decode_statement_context, encode_request,
                                        id_list_part, options_part, profile_part,
                                        session_context_part, session_parts,
                                        statement_context_part)

CONTEXT = SessionContext(Location(3, b"primary.example", 30015), Location(7, b"anchor", 30041))
PROFILE_BYTES = b"\x00\x04" + b"\xff" * 8 + b"\x01\x04" + b"\xff" * 8


def test_profile_and_statement_context_byte_layouts():
    assert profile_part() == Part(PartKind.PROFILE, PROFILE_BYTES, 2)
    assert decode_profile(Part(PartKind.PROFILE, PROFILE_BYTES, 2)) == (-1, -1)
    prepare = statement_context_part(StatementContext(b"abc", prepare_flag=True,
                                                      query_timeout=30))
    assert prepare.data == (b"\x01\x21\x03\x00abc" + b"\x04\x01\x02"
                            + b"\x05\x04" + (30).to_bytes(8, "little"))
    assert prepare.argument_count == 3


def test_a_client_request_with_every_session_part_round_trips():
    leading = [session_context_part(CONTEXT),
               statement_context_part(StatementContext(b"\x10" * 20, True)),
               id_list_part(PartKind.DROP_STATEMENT_ID, [5, 2**64 - 1]),
               client_info_part([(b"APPLICATION", b""), (b"APPLICATIONUSER", None),
                                 (b"LOCALE", b"de")]),
               profile_part(123, -1)]
    request = Packet([RequestSegment(MessageType.PREPARE,
                                     leading + [Part(PartKind.COMMAND, b"select 1", 1)])],
                     session_id=9, packet_count=3, varpart_size=(1 << 20) - 32)
    segment = decode_request(encode_request(request)).segments[0]
    found = session_parts(segment)
    assert found.count == 5
    assert found.session_context == CONTEXT
    assert found.statement_context == StatementContext(b"\x10" * 20, True, None)
    assert found.dropped_statement_ids == [5, 2**64 - 1]
    assert found.client_info == [(b"APPLICATION", b""), (b"APPLICATIONUSER", None),
                                 (b"LOCALE", b"de")]
    assert found.profile == (123, -1)


def test_only_the_parts_a_session_needs_are_there():
    segment = RequestSegment(MessageType.EXECUTEDIRECT,
                             [profile_part(), Part(PartKind.COMMAND, b"x", 1)])
    found = session_parts(segment)
    assert (found.count, found.profile, found.session_context) == (1, (-1, -1), None)
    assert session_parts(RequestSegment(MessageType.PING)).count == 0


@pytest.mark.parametrize("message_type, parts, message", [
    (MessageType.EXECUTEDIRECT, [profile_part(), client_info_part([(b"K", b"V")])],
     None),  # stops at PROFILE; the CLIENT INFO is taken as the segment's own
    (MessageType.EXECUTEDIRECT, [statement_context_part(StatementContext(b"s")),
                                 session_context_part(CONTEXT)], "out of order"),
    (MessageType.EXECUTEDIRECT, [Part(PartKind.COMMAND, b"x", 1), profile_part()],
     "out of order"),
    (MessageType.BRISC_STREAM, [statement_context_part(StatementContext(b"s"))],
     "BRISC STREAM"),
    (MessageType.EXECUTEDIRECT, [Part(PartKind.PROFILE, PROFILE_BYTES[:15], 2)],
     "PROFILE"),
    (MessageType.EXECUTEDIRECT, [options_part(PartKind.SESSION_CONTEXT,
                                              [Option(1, TypeCode.INT, 1)])],
     "SESSION CONTEXT part holds the options"),
])
def test_session_part_order_and_contents(message_type, parts, message):
    segment = RequestSegment(message_type, parts)
    if message is None:
        assert session_parts(segment).count == 1
    else:
        with pytest.raises(ProtocolError, match=message):
            session_parts(segment)


@pytest.mark.parametrize("options, message", [
    ([Option(1, TypeCode.BSTRING, b"s"), Option(4, TypeCode.TINYINT, 3)], "not 2"),
    ([Option(1, TypeCode.BSTRING, b"s"), Option(5, TypeCode.BIGINT, 0)], "query timeout 0"),
    ([Option(4, TypeCode.TINYINT, 2), Option(1, TypeCode.BSTRING, b"s")], "not"),
    ([Option(1, TypeCode.STRING, b"s")], "not"),
    ([], "not"),
])
def test_malformed_statement_contexts(options, message):
    with pytest.raises(ProtocolError, match=message):
        decode_statement_context(options_part(PartKind.STATEMENT_CONTEXT, options))
