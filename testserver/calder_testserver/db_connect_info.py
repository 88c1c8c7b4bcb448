"""The DBCONNECTINFO request (message type 82) and its reply: where the
database of a name is served.

    request  one segment, one DBCONNECTINFO part (67): option 1 database name
             and option 5 network group, both STRING (the group may be absent)
    reply    one RETURN segment, function code 0, one DBCONNECTINFO part:
             a database served here:       option 4 (BOOLEAN) true
             a database served elsewhere:  option 2 host (STRING), option 3
                                           port (INT), option 4 false
             an unknown name:              an ERROR segment, code 9002

The databases come from `--database NAME` (served here) and `--database
NAME=HOST:PORT` (elsewhere); `--dbconnectinfo-fault` breaks the reply:
`no-part` (a RETURN segment without the part) or `unknown-option` (option 6
after the others).
"""

from dataclasses import dataclass

from .protocol import (ErrorEntry, Option, Packet, PartKind, ProtocolError, ReplySegment,
                       TypeCode, decode_options, encode_reply, error_segment, options_part)
from .protocol.vocabulary import DBConnectInfoOption

UNKNOWN_DATABASE_CODE = 9002
HOST, PORT, IS_CONNECTED, UNKNOWN_OPTION = 2, 3, 4, 6
FAULTS = ("no-part", "unknown-option")


@dataclass(frozen=True)
class Database:
    name: str
    host: str | None = None  # None: served here
    port: int = 0


def parse_database(text: str) -> Database:
    """NAME or NAME=HOST:PORT."""
    name, _, where = text.partition("=")
    if not name:
        raise ValueError(f"--database {text!r}: NAME or NAME=HOST:PORT")
    if not where:
        return Database(name)
    host, _, port = where.rpartition(":")
    if not host or not port.isdigit():
        raise ValueError(f"--database {text!r}: NAME or NAME=HOST:PORT")
    return Database(name, host, int(port))


def request_fields(request: Packet) -> dict:
    """The request's database name and network group; ProtocolError when the
    request is not one DBCONNECTINFO part of those options."""
    segment = request.segments[0]
    if [p.kind for p in segment.parts] != [PartKind.DBCONNECTINFO]:
        raise ProtocolError(f"DBCONNECTINFO request with parts "
                            f"{[p.kind for p in segment.parts]}, not [67]")
    fields = {}
    for option in decode_options(segment.parts[0]):
        if option.type != TypeCode.STRING or option.id not in (
                DBConnectInfoOption.DATABASE_NAME, DBConnectInfoOption.NETWORK_GROUP):
            raise ProtocolError(f"DBCONNECTINFO request option {option.id} of type "
                                f"{option.type}: only 1 and 5, STRING")
        fields[option.id] = option.value.decode("utf-8", "backslashreplace")
    if DBConnectInfoOption.DATABASE_NAME not in fields:
        raise ProtocolError("DBCONNECTINFO request without a database name")
    return {"database": fields[DBConnectInfoOption.DATABASE_NAME],
            "network_group": fields.get(DBConnectInfoOption.NETWORK_GROUP)}


def reply(name: str, databases: list[Database], fault: str | None, session_id: int,
          packet_count: int, further=()) -> bytes:
    """further: parts after the reply's own (an error reply's too)."""
    found = next((d for d in databases if d.name == name), None)
    if found is None:
        segment = error_segment([ErrorEntry(UNKNOWN_DATABASE_CODE,
                                            f"test server knows no database {name}")],
                                parts=tuple(further))
        return encode_reply(Packet([segment], session_id, packet_count))
    options = [] if found.host is None else [
        Option(HOST, TypeCode.STRING, found.host.encode("utf-8")),
        Option(PORT, TypeCode.INT, found.port)]
    options.append(Option(IS_CONNECTED, TypeCode.BOOLEAN, found.host is None))
    if fault == "unknown-option":
        options.append(Option(UNKNOWN_OPTION, TypeCode.INT, 0))
    parts = [] if fault == "no-part" else [options_part(PartKind.DBCONNECTINFO, options)]
    parts += further
    return encode_reply(Packet([ReplySegment(0, parts)], session_id, packet_count))
