"""SWAP_VALUE on a column of a table: its parameters described as the
column is (its encryption on the client included), and the swap itself in
the session's transaction."""

import pytest

from calder_testserver import column_value_procedure as cvp
from calder_testserver import key_catalogue
from calder_testserver.protocol.column_values import VARBINARY
from calder_testserver.protocol.parameter_metadata import IN, IN_OUT, OUT
from calder_testserver.sql_session import SharedDatabase, SqlSession
from calder_testserver.sql_text import SqlError

KEY_ID = bytes(range(16))


@pytest.fixture
def sql(tmp_path):
    session = SqlSession(SharedDatabase.create(str(tmp_path)).path, "CALDER")
    for text in ("CREATE TABLE T (ID INT PRIMARY KEY, V DECIMAL(10,2), W NVARCHAR(20))",
                 "INSERT INTO T VALUES (1, 2.5, 'x')"):
        session.execute(text, auto_commit=True)
    yield session
    session.close()


def test_the_call_names_a_table_and_its_column():
    assert cvp.parse("CALL SWAP_VALUE('t', '\"w\"', ?, ?, ?)") == cvp.SwapValue("T", "w")
    assert cvp.parse("CALL REVERSE_BYTES(?, ?)") is None
    for bad in ("CALL SWAP_VALUE('T', ?, ?, ?)", "CALL SWAP_VALUE('T', 'V', ?, ?)",
                "CALL SWAP_VALUE(T, 'V', ?, ?, ?)"):
        with pytest.raises(SqlError):
            cvp.parse(bad)


def test_parameters_are_the_columns_and_the_row_takes_the_value(sql):
    procedure = cvp.parse("CALL SWAP_VALUE('T', 'V', ?, ?, ?)").procedure(sql, {})
    assert [(p.name, p.mode, p.type_code, p.length, p.fraction) for p in procedure.parameters] == \
        [("ID", IN, 3, 0, 0), ("VALUE", IN_OUT, 5, 10, 2), ("PREVIOUS", OUT, 5, 10, 2)]
    assert procedure.run(None, [1, "7.25"]).outputs == ["7.25", 2.5]
    assert sql.rows("SELECT V FROM T") == [[7.25]]
    sql.rollback()  # the swap belongs to the session's transaction
    assert sql.rows("SELECT V FROM T") == [[2.5]]
    with pytest.raises(ValueError):
        procedure.run(None, [9, "1"])
    for table, column in (("T", "X"), ("T", "ID"), ("U", "V")):
        with pytest.raises(SqlError):
            cvp.SwapValue(table, column).procedure(sql, {})


def test_an_encrypted_column_passes_its_cipher_text(sql):
    # the column encrypted as the key catalogue records it, which the
    # session's writes read to take its cipher text as it comes
    sql.db.execute('CREATE TABLE "__CSE_COLUMNS" (TABLE_NAME NVARCHAR(256), '
                   'COLUMN_NAME NVARCHAR(256), CEK_ID VARBINARY(16), FLAG INT)')
    sql.db.execute('INSERT INTO "__CSE_COLUMNS" VALUES (?, ?, ?, ?)', ("T", "W", KEY_ID, 3))
    encrypted = key_catalogue.encrypted_columns(sql)
    assert encrypted == {("T", "W"): (3, KEY_ID)}
    procedure = cvp.SwapValue("T", "W").procedure(sql, encrypted)
    value, previous = procedure.parameters[1:]
    assert value.encryption == previous.encryption == (3, KEY_ID)
    assert value.type_code == 11  # the declared type, as the client is told it
    assert procedure.wire_type(previous).type_code == VARBINARY
    assert procedure.run(None, [1, b"\x00cipher"]).outputs == [b"\x00cipher", "x"]
