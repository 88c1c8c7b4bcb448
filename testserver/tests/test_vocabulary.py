import enum

import pytest

from calder_testserver.protocol import vocabulary as v


def test_tables_are_complete_and_without_aliases():
    codes = [c for c in vars(v).values()
             if isinstance(c, type) and issubclass(c, enum.Enum) and c.__module__ == v.__name__]
    for table in codes:
        assert len(table.__members__) == len(table), f"{table.__name__} has an alias"
    assert (len(v.PartKind), len(v.ConnectOption), len(v.MessageType)) == (60, 56, 39)


@pytest.mark.parametrize("table, value, printed", [
    (v.MessageType, 4, "BRISC STREAM"),
    (v.MessageType, 1, "INVALID(1)"),
    (v.SegmentKind, 9, "INVALID"),
    (v.PartKind, 15, "TOPOLOGY INFORMATION"),
    (v.PartKind, 99, "INVALID(99)"),
    (v.ConnectOption, 35, "UpdateTopologyAnwhere"),
    (v.ConnectOption, 57, "UNKNOWN(57)"),
    (v.ServiceType, 6, "6"),
])
def test_printed_names(table, value, printed):
    assert v.printed_name(table, value) == printed
