"""A write that would leave in a typed column a value the column's type
cannot carry is refused, as the database refuses a value it cannot convert,
and leaves nothing behind: the table stays readable by every query, through
the writers that serve result sets."""

import pytest

from calder_testserver.result_columns import result_columns
from calder_testserver.sql_session import SqlSession
from calder_testserver.sql_text import CONVERSION_FAILED, NUMERIC_OVERFLOW, SqlError

INVALID = "Conversion of parameter/column ({n}) from data type {s} to {t} failed " \
          "(invalid number: not a valid number string '{v}')"
OVERFLOW = "Numeric overflow for parameter/column ({n}) source type {s}, target type {t}, " \
           "value '{v}'"
OTHER = "Conversion of parameter/column ({n}) from data type {s} to {t} failed ("

# declared type, a literal it takes, a literal it refuses, the code and the
# start of the text of the refusal (N: the column's position, 2)
CASES = [
    ("TINYINT", "255", "256", NUMERIC_OVERFLOW, OVERFLOW.format(n=2, s="BIGINT", t="TINYINT",
                                                                 v="256")),
    ("SMALLINT", "-32768", "32768", NUMERIC_OVERFLOW,
     OVERFLOW.format(n=2, s="BIGINT", t="SMALLINT", v="32768")),
    ("INT", "2147483647", "'abc'", CONVERSION_FAILED,
     INVALID.format(n=2, s="NVARCHAR", t="INT", v="abc")),
    ("INTEGER", "-2147483648", "2147483648", NUMERIC_OVERFLOW,
     OVERFLOW.format(n=2, s="BIGINT", t="INTEGER", v="2147483648")),
    ("INT", "'42'", "1.5", CONVERSION_FAILED, OTHER.format(n=2, s="DOUBLE", t="INT")),
    ("BIGINT", "9223372036854775807", "'12x'", CONVERSION_FAILED,
     INVALID.format(n=2, s="NVARCHAR", t="BIGINT", v="12x")),
    ("DECIMAL(5,2)", "'123.45'", "'one'", CONVERSION_FAILED,
     INVALID.format(n=2, s="NVARCHAR", t="DECIMAL(5,2)", v="one")),
    ("DECIMAL", "1.5", "X'41'", CONVERSION_FAILED, OTHER.format(n=2, s="VARBINARY",
                                                                  t="DECIMAL")),
    ("DOUBLE", "1e308", "'abc'", CONVERSION_FAILED,
     INVALID.format(n=2, s="NVARCHAR", t="DOUBLE", v="abc")),
    ("FLOAT(10)", "1.5", "1e39", NUMERIC_OVERFLOW,
     OVERFLOW.format(n=2, s="DOUBLE", t="FLOAT(10)", v="1e+39")),
    ("FIXED8(4,1)", "123.4", "1e30", NUMERIC_OVERFLOW,
     OVERFLOW.format(n=2, s="DOUBLE", t="FIXED8(4,1)", v="1e+30")),
    ("FIXED16", "'7'", "'seven'", CONVERSION_FAILED,
     INVALID.format(n=2, s="NVARCHAR", t="FIXED16", v="seven")),
    ("BOOLEAN", "1", "2", CONVERSION_FAILED, OTHER.format(n=2, s="BIGINT", t="BOOLEAN")),
    ("DATE", "'2024-02-29'", "'2024-13-01'", CONVERSION_FAILED,
     OTHER.format(n=2, s="NVARCHAR", t="DATE")),
    ("TIME", "'23:59:59'", "'25:00:00'", CONVERSION_FAILED,
     OTHER.format(n=2, s="NVARCHAR", t="TIME")),
    ("TIMESTAMP", "'2024-02-29 12:00:00.123'", "'noon'", CONVERSION_FAILED,
     OTHER.format(n=2, s="NVARCHAR", t="TIMESTAMP")),
    ("SECONDDATE", "'2024-02-29 12:00:00'", "7", CONVERSION_FAILED,
     OTHER.format(n=2, s="BIGINT", t="SECONDDATE")),
    ("NVARCHAR(10)", "'Grüße'", "X'00'", CONVERSION_FAILED,
     OTHER.format(n=2, s="VARBINARY", t="NVARCHAR(10)")),
    ("VARBINARY(4)", "X'0102'", "'x'", CONVERSION_FAILED,
     OTHER.format(n=2, s="NVARCHAR", t="VARBINARY(4)")),
    ("BLOB", "X'00FF'", "'text'", CONVERSION_FAILED, OTHER.format(n=2, s="NVARCHAR", t="BLOB")),
    ("CLOB", "'text'", "X'00'", CONVERSION_FAILED, OTHER.format(n=2, s="VARBINARY", t="CLOB")),
]
IDS = [f"{declared}-{bad}" for declared, _, bad, *_ in CASES]


@pytest.fixture
def session():
    opened = SqlSession(None, "CALDER")
    yield opened
    opened.close()


def served(session: SqlSession, table: str) -> list[tuple]:
    """The table's rows read by a query, as a result set carries them (it
    raises SqlError for a value that no result set can carry)."""
    outcome = session.execute(f"SELECT * FROM {table}", auto_commit=False)
    result = outcome.results[0]
    result_columns(result.columns, result.rows, session.schema,
                   register_lob=lambda value: 1)
    return result.rows


def refused(run) -> SqlError:
    with pytest.raises(SqlError) as raised:
        run()
    return raised.value


@pytest.mark.parametrize("declared, good, bad, code, text", CASES, ids=IDS)
def test_a_write_of_a_value_its_column_cannot_take_is_refused(session, declared, good, bad,
                                                              code, text):
    session.execute(f"CREATE TABLE T (K INT, V {declared})", auto_commit=True)
    session.execute(f"INSERT INTO T VALUES (1, {good})", auto_commit=True)
    inserted = refused(lambda: session.execute(f"INSERT INTO T VALUES (2, {bad})", True))
    updated = refused(lambda: session.execute(f"UPDATE T SET V = {bad} WHERE K = 1", True))
    for error in (inserted, updated):
        assert (error.code, error.text[:len(text)]) == (code, text)
    assert len(served(session, "T")) == 1


@pytest.mark.parametrize("declared, good, bad, code, text", CASES, ids=IDS)
def test_a_bound_parameter_its_column_cannot_take_fails_its_row(session, declared, good, bad,
                                                                code, text):
    session.execute(f"CREATE TABLE T (K INT, V {declared})", auto_commit=True)
    # the values as SQLite returns the literals: what a parameter binds
    good_value, bad_value = session.db.execute(f"SELECT {good}, {bad}").fetchone()
    outcome, failures = session.change_rows("INSERT INTO T VALUES (?, ?)",
                                            [(1, good_value), (2, bad_value), (3, good_value)],
                                            function_code=2, auto_commit=True)
    assert outcome.rows_affected == [1, -3, 1]
    assert [(number, error.code, error.text[:len(text)]) for number, error in failures] == \
        [(2, code, text)]
    assert [row[0] for row in served(session, "T")] == [1, 3]


def test_a_refused_write_leaves_the_open_transaction_as_it_was(session):
    session.execute("CREATE TABLE T (K INT)", auto_commit=True)
    session.execute("INSERT INTO T VALUES (1)", auto_commit=False)
    error = refused(lambda: session.execute("INSERT INTO T VALUES (2), ('three')", False))
    assert error.code == CONVERSION_FAILED
    assert session.in_transaction and session.rows("SELECT K FROM T") == [[1]]
    session.commit()
    assert session.rows("SELECT K FROM T") == [[1]]


@pytest.mark.parametrize("text", [
    "INSERT INTO T VALUES (1, 'one');",
    "INSERT INTO T VALUES (1, 'one') -- a note",
    "INSERT INTO T SELECT 1, 'one'",
    "REPLACE INTO T VALUES (1, 'one')",
    "INSERT INTO T VALUES (1, 'one') ON CONFLICT DO NOTHING",
])
def test_writes_of_values_their_columns_take_run_as_written(session, text):
    session.execute("CREATE TABLE T (K INT, V NVARCHAR(10))", auto_commit=True)
    assert session.execute(text, auto_commit=True).rows_affected == 1
    assert served(session, "T") == [(1, "one")]


def test_columns_without_a_served_type_take_what_they_are_given(session):
    session.execute("CREATE TABLE T (A, B INT(11), K INT)", auto_commit=True)
    session.execute("INSERT INTO T VALUES ('any', 'thing', 1)", auto_commit=True)
    assert session.rows("SELECT A, B, K FROM T") == [["any", "thing", 1]]
    error = refused(lambda: session.execute("UPDATE T SET K = 'x'", True))
    assert (error.code, error.text) == \
        (CONVERSION_FAILED, INVALID.format(n=3, s="NVARCHAR", t="INT", v="x"))
