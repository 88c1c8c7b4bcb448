"""The `IN ?` of an internal-table parameter found in a query's text, and
the text it becomes: an empty list for the description, the VALUES of the
rows for the run."""

import sqlite3

import pytest

from calder_testserver.itab_parameters import LARGEST_LIST, ITAB_REFUSED, itab_mark, with_list
from calder_testserver.sql_text import SqlError


@pytest.mark.parametrize("text, number, width", [
    ("SELECT A FROM T WHERE A IN ?", 0, 1),
    ("SELECT A FROM T WHERE B = ? AND A not in ?", 1, 1),
    ("SELECT A FROM T WHERE (A, f(B, C)) IN ? AND C > ?", 0, 2),
    ("SELECT '?', \"in\" FROM T /* ? */ WHERE ((A), B, C) IN ? -- ?", 0, 3),
    ("SELECT A FROM T WHERE A = ?", None, None),
    ("SELECT A FROM T WHERE A IN (?, ?)", None, None),
])
def test_the_marker_and_its_width(text, number, width):
    mark = itab_mark(text)
    found = (None, None) if mark is None else (mark.number, mark.width)
    assert found == (number, width)
    if mark is not None:
        assert text[mark.start:mark.end] == "?"


def test_a_second_marker_is_refused():
    with pytest.raises(SqlError) as refused:
        itab_mark("SELECT A FROM T WHERE A IN ? OR B IN ?")
    assert refused.value.code == ITAB_REFUSED


def test_the_list_as_sqlite_runs_it():
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE T (A INT, B TEXT)")
    db.executemany("INSERT INTO T VALUES (?, ?)", [(1, "x"), (2, "y"), (3, "x")])
    text = "SELECT A FROM T WHERE (A, B) IN ? AND A > ? ORDER BY A"
    mark = itab_mark(text)
    db.execute(with_list(text, mark), [0]).fetchall()  # the description's text runs
    listed, values = with_list(text, mark, [(1, "x"), (2, "x"), (3, "x")])
    assert db.execute(listed, [*values, 0]).fetchall() == [(1,), (3,)]
    assert with_list(text, mark, []) == (with_list(text, mark), [])
    with_list(text, mark, [(0, "")] * (LARGEST_LIST // 2))
    with pytest.raises(SqlError) as refused:
        with_list(text, mark, [(0, "")] * (LARGEST_LIST // 2 + 1))
    assert refused.value.code == ITAB_REFUSED
