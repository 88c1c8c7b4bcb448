"""The TRANSACTION FLAGS part: an option part that tells the client what
the command did to its transaction.

Every flag is a BOOLEAN option except NEW_ISOLATION_LEVEL, an INT. A flag
that is absent says nothing; when an id occurs twice the first one holds.
"""

from .options import Option, decode_options, options_part
from .packet import Part
from .vocabulary import PartKind, TransactionFlag, TypeCode


def transaction_flags_part(flags: dict[int, bool | int] | list[tuple[int, bool | int]]) -> Part:
    """A TRANSACTION FLAGS part with one option per flag, in order; a list of
    (id, value) pairs may name an id twice."""
    options = []
    for flag, value in (flags.items() if isinstance(flags, dict) else flags):
        if flag == TransactionFlag.NEW_ISOLATION_LEVEL:
            options.append(Option(flag, TypeCode.INT, value))
        else:
            options.append(Option(flag, TypeCode.BOOLEAN, value))
    return options_part(PartKind.TRANSACTION_FLAGS, options)


def decode_transaction_flags(part: Part) -> dict[int, bool | int]:
    """The flags of a TRANSACTION FLAGS part by id; the first of an id holds."""
    flags: dict[int, bool | int] = {}
    for option in decode_options(part):
        flags.setdefault(option.id, option.value)
    return flags
