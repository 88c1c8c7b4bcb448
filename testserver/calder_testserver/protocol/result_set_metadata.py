"""The RESULTSETMETADATA part (docs/wire-protocol.md, "Column descriptors
and names"): its argument count is the number of columns; its data are one
24-byte descriptor per column, the metadata extension area when the
connection has client-side encryption, then the name area to the end.

Descriptor (little-endian):

    uint8 column options (0x01 nullable, 0x02 identity) | uint8 type code
    | int16 fraction | int32 length | uint32 table name | uint32 schema name
    | uint32 column name | uint32 label

A name field is an offset into the name area, or 0xFFFFFFFF for no name. At
the offset stand a value length header (the shortest form) and the name's
CESU-8 bytes. The names are written in descriptor order, within one
descriptor table, schema, column, label, each where it is referenced.

    metadata_part([Column(...), ...], extension=False) -> Part
"""

import struct
from dataclasses import dataclass

from .column_values import cesu8_of
from .contents import encode_metadata_extension
from .indicator import encode_indicated
from .packet import Part
from .vocabulary import PartKind

DESCRIPTOR = struct.Struct("<BBhiIIII")  # 24 bytes
NO_NAME = 0xFFFFFFFF
NULLABLE, IDENTITY = 0x01, 0x02
UNDECLARED_SCALE = 32767  # the fraction of a DECIMAL without a declared scale


@dataclass(frozen=True)
class Column:
    """One column's description; a name of None is no name."""
    type_code: int
    length: int = 0
    fraction: int = 0
    options: int = NULLABLE
    table: str | None = None
    schema: str | None = None
    name: str | None = None
    label: str | None = None
    # encrypted on the client: the extension flag (0x01, 0x02 random) and key id
    encryption: tuple[int, bytes] | None = None


def metadata_part(columns: list[Column], extension: bool = False) -> Part:
    """The part describing the columns; with extension, the extension area
    (flag byte 0 for a column not encrypted on the client)."""
    descriptors, names = bytearray(), bytearray()

    def offset(name: str | None) -> int:
        if name is None:
            return NO_NAME
        at = len(names)
        names.extend(encode_indicated(cesu8_of(name)))
        return at

    for column in columns:
        references = [offset(n) for n in (column.table, column.schema, column.name,
                                          column.label)]
        descriptors += DESCRIPTOR.pack(column.options, column.type_code, column.fraction,
                                       column.length, *references)
    area = encode_metadata_extension([x.encryption for x in columns]) if extension else b""
    return Part(PartKind.RESULTSETMETADATA, bytes(descriptors) + area + bytes(names),
                len(columns))
