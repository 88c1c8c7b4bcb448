"""A client's reading of the TOPOLOGY INFORMATION part, written apart from
the server's encoder: each value is read at the width its option id implies
(the type code is not looked at), a value that would reach past the part's
end reads as zero or empty, and every line starts from the defaults below.
Then the checks a client makes before it takes a topology, and the master
lookup.

    records = read_topology(part)
    refusal(records, connect_port)  # None, or why the topology is refused
    master(records)                 # the master's site/volume id, or None
"""

import re
import struct
from dataclasses import dataclass, replace

# a host in brackets may hold colons; without them the last colon starts the port
_HOST_PORT = re.compile(r"(?:\[(?P<bracketed>[^\]]*)\]|(?P<plain>[^\[\]]*?))(?::(?P<port>\d+))?")
INVALID_ID = 0xFFFFFFFF
INDEX, NAME = 3, 1


@dataclass(frozen=True)
class Record:
    site_volume_id: int = INVALID_ID
    site_type: int = 0
    host: bytes = b""
    port: int = 0
    host_text: bytes = b""
    master: bool = False
    standby: bool = False
    host_number: float = 1.0
    service: int = INDEX
    own: bool = False


def _text(data: bytes, at: int) -> bytes:
    if at + 2 > len(data):
        return b""
    length, = struct.unpack_from("<h", data, at)
    return data[at + 2:at + 2 + length] if 1 <= length <= len(data) - at - 2 else b""


def _text_width(data: bytes, at: int) -> int:
    return 2 + max(_number(data, at, "<h"), 0)


def _number(data: bytes, at: int, fmt: str):
    size = struct.calcsize(fmt)
    return struct.unpack_from(fmt, data, at)[0] if at + size <= len(data) else 0


# option id -> (field, how its value is read)
_READERS = {
    1: ("host", "text"), 2: ("port", "<i"), 3: ("host_text", "text"), 4: ("host_number", "<d"),
    5: ("site_volume_id", "<I"), 6: ("master", "<B"), 7: ("own", "<B"), 8: ("service", "<i"),
    10: ("standby", "<B"), 13: ("site_type", "<i"),
}
# the width of an unknown option's value by its type code; None: a text
_SKIPPED_WIDTHS = {1: 1, 3: 4, 4: 8, 7: 8, 28: 1, 29: None, 30: None, 33: None}


def read_topology(argument_count: int, data: bytes) -> list[Record]:
    """The records of a part with that argument count and data."""
    records, at = [], 0
    for _ in range(argument_count):
        count = _number(data, at, "<h")
        at += 2
        record = Record()
        for _ in range(count):
            option_id, type_code = (data[at], data[at + 1]) if at + 2 <= len(data) else (0, 0)
            value_at = at + 2
            reader = _READERS.get(option_id)
            if reader is None:  # skipped at the width its type code gives
                width = _SKIPPED_WIDTHS.get(type_code, 0)
                at = value_at + (_text_width(data, value_at) if width is None else width)
                continue
            name, how = reader
            if how == "text":
                value = _text(data, value_at)
                at = value_at + _text_width(data, value_at)
            else:
                value = _number(data, value_at, how)
                at = value_at + struct.calcsize(how)
                if how == "<B":
                    value = value != 0
            record = replace(record, **{name: value})
            if option_id == 5:  # the pair (volume, site type) is set as a whole
                record = replace(record, site_type=0)
        records.append(record)
    return records


def valid_id(site_volume_id: int) -> bool:
    return site_volume_id & 0xFFFFFF != 0xFFFFFF and site_volume_id >> 24 != 0xFF


def host_and_port(record: Record) -> tuple[str, int] | None:
    """The host and port the record names, None when its host does not parse
    or the port is outside 1-65535."""
    text = record.host.decode("latin-1").strip()
    match = _HOST_PORT.fullmatch(text) if text else None
    if match is None:
        return None
    host = match["bracketed"] if match["bracketed"] is not None else match["plain"]
    if not host:
        return None
    port = int(match["port"]) if match["port"] is not None else record.port
    return (host, port) if 1 <= port <= 65535 else None


def refusal(records: list[Record], connect_port: int) -> str | None:
    """Why a client refuses the topology, None when it takes it."""
    own = None
    for record in records:
        address = host_and_port(record)
        if address is None:
            return "INVALID TOPOLOGY HOST OR PORT"
        if record.own:
            if address[1] != connect_port:
                return "PORT FORWARDING"
            if not valid_id(record.site_volume_id):
                return "OWN SITE/VOLUME ID NOT VALID"
            own = record
    return None if own is not None else "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY"


def master(records: list[Record]) -> int | None:
    """The site/volume id of the first master of the index service, else of
    the name service; None without one."""
    for service in (INDEX, NAME):
        found = next((r for r in records if r.service == service and r.master), None)
        if found is not None and valid_id(found.site_volume_id):
            return found.site_volume_id
    return None


def duplicate_ids(records: list[Record]) -> list[int]:
    """The site/volume ids that more than one record of one site type names."""
    seen, twice = set(), []
    for record in records:
        key = (record.site_volume_id, record.site_type)
        if key in seen and record.site_volume_id not in twice:
            twice.append(record.site_volume_id)
        seen.add(key)
    return twice
