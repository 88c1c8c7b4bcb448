"""The PARAMETERMETADATA part (docs/wire-protocol.md, "Parameter descriptors
and names"): its argument count is the number of parameters; its data are
one 16-byte descriptor per parameter, the metadata extension area when the
connection has client-side encryption, then the name area to the end.

Descriptor (little-endian):

    uint8 options (0x01 nullable, 0x02 has a default) | uint8 type code
    | uint8 mode (1 IN, 2 IN OUT, 4 OUT) | uint8 0 | uint32 name
    | int32 length | int16 fraction | int16 0

The name is an offset into the name area (0xFFFFFFFF: none); there a value
length header (the shortest form) and the name's CESU-8 bytes, written in
descriptor order.

    parameter_metadata_part([Parameter(3, IN, name="A"), ...]) -> Part
"""

import struct
from dataclasses import dataclass

from .column_values import cesu8_of
from .contents import encode_metadata_extension
from .indicator import encode_indicated
from .packet import Part
from .result_set_metadata import NO_NAME, NULLABLE
from .vocabulary import PartKind

DESCRIPTOR = struct.Struct("<BBBxIihxx")  # 16 bytes
IN, IN_OUT, OUT = 1, 2, 4


@dataclass(frozen=True)
class Parameter:
    """One parameter's description; a name of None is no name."""
    type_code: int
    mode: int = IN
    length: int = 0
    fraction: int = 0
    options: int = NULLABLE
    name: str | None = None
    # encrypted on the client: the extension flag (0x01, 0x02 random) and key id
    encryption: tuple[int, bytes] | None = None

    @property
    def is_input(self) -> bool:
        return self.mode in (IN, IN_OUT)

    @property
    def is_output(self) -> bool:
        return self.mode in (OUT, IN_OUT)


def parameter_metadata_part(parameters: list[Parameter], extension: bool = False) -> Part:
    """The part describing the parameters; with extension, the extension
    area (flag byte 0 for a parameter not encrypted on the client)."""
    descriptors, names = bytearray(), bytearray()
    for parameter in parameters:
        offset = NO_NAME
        if parameter.name is not None:
            offset = len(names)
            names += encode_indicated(cesu8_of(parameter.name))
        descriptors += DESCRIPTOR.pack(parameter.options, parameter.type_code, parameter.mode,
                                       offset, parameter.length, parameter.fraction)
    area = encode_metadata_extension([x.encryption for x in parameters]) if extension else b""
    return Part(PartKind.PARAMETERMETADATA, bytes(descriptors) + area + bytes(names),
                len(parameters))
