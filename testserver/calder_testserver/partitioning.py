"""Tables partitioned over the members of a system (docs/wire-protocol.md,
"Partition information and table location"; README.md, "Partitioned
tables"): which member holds a row, and the TABLE LOCATION and PARTITION
INFO parts of a prepare reply that tell a client so.

    table = parse_table("ORDERS:hash:ID:a,b,c", ids)  # or ORDERS:range:ID:a=0..100,b=7,c=*
    table.member_of(42)            # the name of the member that holds the key
    routing_parts(table, key_parameter=1)

Keys (chosen here): a column declared as an integer type has key type
letter 'I', a character one 'S'. The canonical key text of an integer is
its decimal text ("-7"; in range mode a negative value has the empty
text), of a text its UTF-8 bytes without trailing blanks. A hash table of
p partitions gives partition (lookup2(text) mod p) + 1, partition i lying
at the i-th member named. A range table's entries are taken in order: a
single value holds the key of the same text, two bounds [low, high) the
integers from low below high, the rest entry (one, the last) every other
key, NULL and negative keys included.
"""

from dataclasses import dataclass

from .protocol.packet import Part
from .protocol.vocabulary import PartKind

HASH, RANGE = 2, 3  # partition methods
EQUAL = 2  # the range comparison mode of a key parameter
INTEGER, STRING = "I", "S"
TWO_BOUNDS, REST = 0x01, 0x02
_M = 0xFFFFFFFF
_INTEGER_TYPES = {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"}
_CHARACTER_TYPES = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT"}


def _mix(a: int, b: int, c: int) -> tuple[int, int, int]:
    a = (a - b - c) & _M ^ (c >> 13)
    b = (b - c - a) & _M ^ ((a << 8) & _M)
    c = (c - a - b) & _M ^ (b >> 13)
    a = (a - b - c) & _M ^ (c >> 12)
    b = (b - c - a) & _M ^ ((a << 16) & _M)
    c = (c - a - b) & _M ^ (b >> 5)
    a = (a - b - c) & _M ^ (c >> 3)
    b = (b - c - a) & _M ^ ((a << 10) & _M)
    c = (c - a - b) & _M ^ (b >> 15)
    return a, b, c


def lookup2(data: bytes, initial: int = 0) -> int:
    """Bob Jenkins' lookup2 hash of the bytes."""
    a = b = 0x9E3779B9
    c = initial
    at = 0
    while len(data) - at >= 12:
        a = (a + int.from_bytes(data[at:at + 4], "little")) & _M
        b = (b + int.from_bytes(data[at + 4:at + 8], "little")) & _M
        c = (c + int.from_bytes(data[at + 8:at + 12], "little")) & _M
        a, b, c = _mix(a, b, c)
        at += 12
    c = (c + len(data)) & _M
    rest = data[at:]
    a = (a + int.from_bytes(rest[0:4], "little")) & _M
    b = (b + int.from_bytes(rest[4:8], "little")) & _M
    c = (c + (int.from_bytes(rest[8:11], "little") << 8)) & _M  # its low byte is the length's
    return _mix(a, b, c)[2]


def key_letter(declared: str | None) -> str | None:
    """The key type letter of a column so declared; None for none served."""
    name = (declared or "").split("(")[0].strip().upper()
    return INTEGER if name in _INTEGER_TYPES else STRING if name in _CHARACTER_TYPES else None


def key_text(value, letter: str, hash_mode: bool) -> bytes | None:
    """The canonical text of a key value; None for a value that has none
    (NULL, or a value of another kind)."""
    if value is None:
        return None
    if letter == INTEGER:
        if not isinstance(value, int):
            return None
        return b"" if value < 0 and not hash_mode else str(value).encode("ascii")
    if not isinstance(value, str):
        return None
    return value.rstrip(" ").encode("utf-8")


@dataclass(frozen=True)
class RangeEntry:
    member: str
    low: int = 0  # the single value, or the lower bound
    high: int = 0
    single: bool = False
    rest: bool = False

    def holds(self, text: bytes | None) -> bool:
        if self.rest:
            return True
        if not text:
            return False
        if self.single:
            return text == str(self.low).encode("ascii")
        return self.low <= int(text) < self.high


@dataclass(frozen=True)
class PartitionedTable:
    name: str  # as SQLite knows the table
    method: int
    column: str
    members: tuple[str, ...] = ()  # hash: the member of each partition
    ranges: tuple[RangeEntry, ...] = ()
    letter: str = INTEGER
    site_volume_ids: tuple = ()  # member name -> its site/volume id, as pairs

    def member_of(self, value) -> str | None:
        """The member that holds a row of that key; None when no entry
        takes it."""
        if self.method == HASH:
            text = key_text(value, self.letter, True)
            if text is None:
                return None
            return self.members[lookup2(text) % len(self.members)]
        text = key_text(value, self.letter, False)
        return next((e.member for e in self.ranges if e.holds(text)), None)

    def holders(self) -> list[str]:
        names = self.members if self.method == HASH else [e.member for e in self.ranges]
        return list(dict.fromkeys(names))

    def site_volume_id(self, member: str) -> int:
        return dict(self.site_volume_ids)[member]


def parse_table(text: str, site_volume_ids: dict[str, int]) -> PartitionedTable:
    """TABLE:hash:COLUMN:M1,M2,... or TABLE:range:COLUMN:M=LOW..HIGH,M=VALUE,...,M=*;
    ValueError for another text or an unknown member."""
    pieces = text.split(":")
    if len(pieces) != 4 or pieces[1] not in ("hash", "range") or not pieces[0] or not pieces[2]:
        raise ValueError(f"partitioned table {text!r}: TABLE:hash:COLUMN:MEMBERS or "
                         "TABLE:range:COLUMN:ENTRIES")
    table, method, column, listed = pieces
    ids = tuple(site_volume_ids.items())

    def known(name: str) -> str:
        if name not in site_volume_ids:
            raise ValueError(f"partitioned table {table}: no member {name!r}")
        return name
    if method == "hash":
        members = tuple(known(m) for m in listed.split(","))
        return PartitionedTable(table.upper(), HASH, column.upper(), members=members,
                                site_volume_ids=ids)
    entries, floor = [], 0
    for item in listed.split(","):
        name, _, bounds = item.partition("=")
        known(name)
        if entries and entries[-1].rest:
            raise ValueError(f"partitioned table {table}: the rest entry comes last")
        try:
            if bounds == "*":
                entries.append(RangeEntry(name, rest=True))
            elif ".." in bounds:
                low, _, high = bounds.partition("..")
                entries.append(RangeEntry(name, int(low), int(high)))
            else:
                entries.append(RangeEntry(name, int(bounds), single=True))
        except ValueError:
            raise ValueError(f"partitioned table {table}: range entry {item!r}") from None
        entry = entries[-1]
        if entry.rest:
            continue
        end = entry.low + 1 if entry.single else entry.high
        if entry.low < floor or end <= entry.low:
            raise ValueError(f"partitioned table {table}: range entry {item!r}: the entries "
                             "ascend without overlapping (negative keys go to the rest entry)")
        floor = end
    return PartitionedTable(table.upper(), RANGE, column.upper(), ranges=tuple(entries),
                            site_volume_ids=ids)


def _int32(value: int) -> bytes:
    return (value & _M).to_bytes(4, "little")


def _locations(table: PartitionedTable, member: str) -> bytes:
    return _int32(1) + _int32(table.site_volume_id(member))


def _text(value: bytes) -> bytes:
    return _int32(len(value)) + value


def table_location_part(table: PartitionedTable) -> Part:
    holders = table.holders()
    return Part(PartKind.TABLE_LOCATION,
                b"".join(_int32(table.site_volume_id(m)) for m in holders), len(holders))


def partition_info_part(table: PartitionedTable, key_parameter: int) -> Part:
    """The one node of the table's tree, keyed by the 1-based parameter."""
    count = len(table.members) if table.method == HASH else len(table.ranges)
    data = bytearray([table.method]) + bytes(7) + _int32(1) + _int32(count)
    data += _int32(key_parameter) + bytes([0, ord(table.letter), EQUAL, 0])
    if table.method == HASH:
        for number, member in enumerate(table.members, start=1):
            data += _int32(number) + _locations(table, member)
        return Part(PartKind.PARTITION_INFO, bytes(data), 1)
    for entry in table.ranges:
        if entry.rest:
            flags, low, high = TWO_BOUNDS | REST, b"", b""
        elif entry.single:
            flags, low, high = 0, str(entry.low).encode("ascii"), b""
        else:
            flags = TWO_BOUNDS
            low, high = str(entry.low).encode("ascii"), str(entry.high).encode("ascii")
        data += bytes([flags, 0, 0, 0]) + _locations(table, entry.member) + _text(low) + \
            _text(high)
    return Part(PartKind.PARTITION_INFO, bytes(data), 1)


def routing_parts(table: PartitionedTable, key_parameter: int | None) -> list[Part]:
    """TABLE LOCATION, and PARTITION INFO when a parameter carries the key."""
    parts = [table_location_part(table)]
    if key_parameter is not None:
        parts.append(partition_info_part(table, key_parameter))
    return parts
