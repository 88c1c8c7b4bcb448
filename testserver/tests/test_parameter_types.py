"""The descriptions of an SQL text's parameters: the INSERT column at a
marker's place, the column a marker is compared with, NVARCHAR(5000)
otherwise; markers in literals, quoted names and expressions."""

import pytest

from calder_testserver.parameter_types import parameter_types
from calder_testserver.sqlite_columns import ResultColumn

TABLES = {
    "T": [ResultColumn("A", "INTEGER", "T", "A", nullable=False),
          ResultColumn("B", "DECIMAL(10,2)", "T", "B"), ResultColumn("C", None, "T", "C")],
    "odd name": [ResultColumn("X", "DAYDATE", "odd name", "X")],
}
TEXT = (11, 5000, 0)


@pytest.mark.parametrize("text, tables, expected", [
    ("INSERT INTO T VALUES (?, ?, ?)", {"T"}, [(3, 0, 0), (5, 10, 2), TEXT]),
    ("INSERT INTO T (B, A) VALUES (?, ?), (?, ?)", {"T"},
     [(5, 10, 2), (3, 0, 0), (5, 10, 2), (3, 0, 0)]),
    ("INSERT INTO T (A, B) VALUES (? + 1, ?)", {"T"}, [TEXT, (5, 10, 2)]),
    ('INSERT INTO "odd name" VALUES (?)', {"odd name"}, [(63, 0, 0)]),
    ("SELECT A FROM T WHERE B >= ? AND 'x?' <> ? AND A LIKE ?", {"T"},
     [(5, 10, 2), TEXT, (3, 0, 0)]),
    ("UPDATE T SET B = ? WHERE T.A = ? -- ?", {"T"}, [(5, 10, 2), (3, 0, 0)]),
    ("SELECT ? FROM T", {"T"}, [TEXT]),
])
def test_each_marker_takes_the_type_of_its_column(text, tables, expected):
    described = parameter_types(text, len(expected), tables, TABLES.__getitem__)
    assert [(p.type_code, p.length, p.fraction) for p in described] == expected
    assert all(p.mode == 1 and p.name is None for p in described)


def test_a_not_null_column_makes_its_parameter_not_nullable():
    a, b = parameter_types("INSERT INTO T (A, B) VALUES (?, ?)", 2, {"T"}, TABLES.__getitem__)
    assert (a.options, b.options) == (0, 1)
