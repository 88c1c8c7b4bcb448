"""The key catalogue of client-side encryption, two users on one shared
SQLite file: the administration statements and the reply options they get,
the statements with key values the client sends back, the procedures and
the rows each user may read, versions, grants and drops."""

import base64
import uuid

import pytest

from calder_testserver import key_catalogue as kc
from calder_testserver.key_catalogue import KeyCatalogue, local_key_id_table
from calder_testserver.key_texts import WRAPPED_KEY_SIZE
from calder_testserver.protocol import TypeCode
from calder_testserver.sql_session import SharedDatabase, SqlSession
from calder_testserver.sql_text import SYNTAX_ERROR, SqlError

PEM = "-----BEGIN PUBLIC KEY-----\nMIIB{}\n-----END PUBLIC KEY-----\n"


def hex_id() -> str:
    return uuid.uuid4().hex.upper()


def wrapped(byte: int) -> str:
    return base64.b64encode(bytes([byte]) * WRAPPED_KEY_SIZE).decode()


def quoted(text: str) -> str:
    return "'" + text.replace("'", "''") + "'"


@pytest.fixture
def users(tmp_path):
    path = SharedDatabase.create(str(tmp_path)).path
    sessions = [SqlSession(path, "CALDER") for _ in range(2)]
    yield KeyCatalogue(sessions[0], "alice"), KeyCatalogue(sessions[1], "bob")
    for session in sessions:
        session.close()


def lines(answer) -> list[list[tuple]]:
    """The reply option lines as (id, type, value) with texts decoded."""
    return [[(o.id, o.type, o.value.decode() if o.type == TypeCode.STRING else o.value)
             for o in line] for line in answer.reply_lines]


def rows(catalogue: KeyCatalogue, text: str) -> list[tuple]:
    answer = catalogue.statement(text)
    assert answer.function_code == kc.PROCEDURE_CALL_QUERY
    result = catalogue.sql.query(*answer.query).results[0]
    return [tuple(c.label for c in result.columns)] + [tuple(r) for r in result.rows]


def key_pair(catalogue: KeyCatalogue, name: str) -> str:
    """The key pair made as the client makes it: the application's
    statement, then the one with the public key."""
    quoted_name = '"' + name.replace('"', '""') + '"'
    answer = catalogue.statement(f"CREATE CLIENTSIDE ENCRYPTION KEYPAIR {quoted_name} "
                                 "ALGORITHM 'RSA-OAEP-2048'")
    assert lines(answer) == [[(1, TypeCode.INT, kc.CREATE_CKP),
                              (5, TypeCode.STRING, name),
                              (4, TypeCode.STRING, "RSA-OAEP-2048")]]
    pair_id = hex_id()
    answer = catalogue.statement(
        f"CREATE CLIENTSIDE ENCRYPTION KEYPAIR {quoted_name} ALGORITHM 'RSA-OAEP-2048' "
        f"ENCODED PUBLIC KEYVALUE {quoted(PEM.format(name))} KEYPAIR ID '{pair_id}'")
    assert answer.reply_lines == []
    return pair_id


def column_key(catalogue: KeyCatalogue, pair: str, pair_id: str, byte: int = 1) -> str:
    answer = catalogue.statement(f'CREATE CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" '
                                 f"ALGORITHM 'AES-256-CBC' ENCRYPTED WITH KEYPAIR \"{pair}\"")
    assert lines(answer) == [[(1, TypeCode.INT, kc.CREATE_CEK), (16, TypeCode.STRING, "S"),
                              (2, TypeCode.STRING, "k"), (5, TypeCode.STRING, pair),
                              (6, TypeCode.BSTRING, bytes.fromhex(pair_id)),
                              (4, TypeCode.STRING, "AES-256-CBC")]]
    cek_id = hex_id()
    catalogue.statement(f'CREATE CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ALGORITHM '
                        f"'AES-256-CBC' ENCRYPTED WITH KEYPAIR \"{pair}\" ENCRYPTED COLUMN "
                        f"KEYVALUE '{wrapped(byte)}' COLUMN KEY ID '{cek_id}'")
    return cek_id


def key_value_call(cek_id: str, pair_id: str) -> str:
    return (f"CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('{cek_id}', '{pair_id}', ?)")


def key_id_table(catalogue: KeyCatalogue, column: str, ids: list[str]) -> str:
    """A key id table filled as the client fills it; its name as the client
    writes it."""
    name = f"{catalogue.user.upper()}.__KEYIDS_{hex_id()}"
    sql = catalogue.sql
    sql.execute(local_key_id_table(f"CREATE ROW TABLE {name} ({column} varchar(32))",
                                   catalogue.user), auto_commit=False)
    insert = local_key_id_table(f"INSERT INTO {name} VALUES( ? )", catalogue.user)
    sql.change_rows(insert, [(i,) for i in ids], 2, auto_commit=False)
    return name


def test_a_key_pair_and_a_column_key_are_read_only_by_their_owner(users):
    alice, bob = users
    pair_id = key_pair(alice, "kp")
    cek_id = column_key(alice, "kp", pair_id, byte=7)
    assert rows(alice, key_value_call(cek_id, pair_id)) == [
        ("Algorithm Name", "encrypted CEK"), ("AES-256-CBC", bytes([7]) * 256)]
    with pytest.raises(SqlError) as refused:
        bob.statement(key_value_call(cek_id, pair_id))
    assert refused.value.code == kc.KEY_ERROR
    # a name taken, by the same user or another
    for catalogue in users:
        with pytest.raises(SqlError) as taken:
            catalogue.statement('CREATE CLIENTSIDE ENCRYPTION KEYPAIR "kp" '
                                "ALGORITHM 'RSA-OAEP-2048'")
        assert taken.value.code == kc.KEY_ERROR
    # bob may not wrap alice's key with alice's pair
    with pytest.raises(SqlError):
        bob.statement('CREATE CLIENTSIDE ENCRYPTION COLUMN KEY "S"."other" '
                      "ALGORITHM 'AES-256-CBC' ENCRYPTED WITH KEYPAIR \"kp\"")


def test_a_grant_gives_the_second_user_a_copy_of_his_own(users):
    alice, bob = users
    alice_id = key_pair(alice, "kp")
    bob_id = key_pair(bob, "O'Brien \"B\"")
    cek_id = column_key(alice, "kp", alice_id)
    assert rows(alice, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY',"
                + quoted("O'Brien \"B\"") + ", ?)") == [
        ("CKP ID", "public key value"), (bytes.fromhex(bob_id), PEM.format("O'Brien \"B\""))]
    # bob, holding no copy, cannot grant
    grant = ('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY ENCRYPTED WITH '
             'KEYPAIR "O\'Brien ""B"""')
    with pytest.raises(SqlError):
        bob.statement(grant)
    assert lines(alice.statement(grant)) == [[
        (1, TypeCode.INT, kc.GRANT), (5, TypeCode.STRING, "O'Brien \"B\""),
        (3, TypeCode.BSTRING, bytes.fromhex(cek_id)), (16, TypeCode.STRING, "S"),
        (2, TypeCode.STRING, "k"), (7, TypeCode.STRING, PEM.format("O'Brien \"B\"")),
        (4, TypeCode.STRING, "RSA-OAEP-2048")]]
    alice.statement(grant + f" ENCRYPTED COLUMN KEYVALUE '{wrapped(9)}'")
    assert rows(bob, key_value_call(cek_id, bob_id))[1] == ("AES-256-CBC", bytes([9]) * 256)
    # a copy that is not one RSA block, or not Base64, is refused
    for value in (base64.b64encode(b"x" * 255).decode(), "not base64!"):
        with pytest.raises(SqlError) as bad:
            alice.statement(grant + f" ENCRYPTED COLUMN KEYVALUE '{value}'")
        assert bad.value.code == SYNTAX_ERROR


def test_a_new_key_pair_version_gets_copies_of_the_keys_of_the_older_ones(users):
    alice, bob = users
    first = key_pair(alice, "kp")
    cek_id = column_key(alice, "kp", first, byte=3)
    answer = alice.statement('ALTER CLIENTSIDE ENCRYPTION KEYPAIR "kp" ADD NEW VERSION')
    assert lines(answer) == [
        [(1, TypeCode.INT, kc.KEY_IDS), (6, TypeCode.BSTRING, bytes.fromhex(first))],
        [(1, TypeCode.INT, kc.NEW_CKP_VERSION), (5, TypeCode.STRING, "kp"),
         (6, TypeCode.BSTRING, bytes.fromhex(first)), (4, TypeCode.STRING, "RSA-OAEP-2048")]]
    with pytest.raises(SqlError):  # not bob's key pair
        bob.statement('LOCK CLIENTSIDE ENCRYPTION KEYPAIR "kp"')
    assert alice.statement('LOCK CLIENTSIDE ENCRYPTION KEYPAIR "kp"').reply_lines == []
    second = hex_id()
    alice.statement(f"ALTER CLIENTSIDE ENCRYPTION KEYPAIR \"kp\" ADD NEW VERSION ENCODED "
                    f"PUBLIC KEYVALUE '{PEM.format(2)}' KEYPAIR ID '{second}'")
    table = key_id_table(alice, "ENCRYPTED_WITH_KEYPAIR_ID", [first])
    with pytest.raises(SqlError):  # alice's table is no table of bob's
        bob.statement(f"CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( '{table}','','',?)")
    assert rows(alice, f"CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( '{table}','','',?)") == [
        ("Schema Name", "CEK Name", "CEK ID", "encrypted CEK", "CKP ID"),
        ("S", "k", bytes.fromhex(cek_id), bytes([3]) * 256, bytes.fromhex(first))]
    alice.statement(f'ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY ENCRYPTED '
                    f"WITH KEYPAIR \"kp\" KEYPAIR ID '{second}' ENCRYPTED COLUMN KEYVALUE "
                    f"'{wrapped(4)}' COLUMN KEY ID '{cek_id}'")
    assert rows(alice, key_value_call(cek_id, second))[1] == ("AES-256-CBC", bytes([4]) * 256)
    # the public key of the name is the latest version's
    assert rows(alice, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY','kp', ?)")[1] \
        == (bytes.fromhex(second), PEM.format(2))


def test_a_new_column_key_version_and_a_grant_of_all_versions(users):
    alice, bob = users
    alice_id, bob_id = key_pair(alice, "kp"), key_pair(bob, "bkp")
    old = column_key(alice, "kp", alice_id)
    alice.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY ENCRYPTED WITH '
                    f"KEYPAIR \"bkp\" ENCRYPTED COLUMN KEYVALUE '{wrapped(5)}'")
    with pytest.raises(SqlError):  # bob's copy is no key-admin copy
        bob.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD NEW VERSION')
    assert lines(alice.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" '
                                 "ADD NEW VERSION")) == [
        [(1, TypeCode.INT, kc.NEW_CEK_VERSION), (16, TypeCode.STRING, "S"),
         (2, TypeCode.STRING, "k"), (4, TypeCode.STRING, "AES-256-CBC")]]
    versions = rows(alice, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','S','k',?)")
    assert [r[2] for r in versions[1:]] == [bytes.fromhex(old)]
    table = key_id_table(alice, "COLUMN_ENCRYPTION_KEY_ID", [old])
    public = rows(alice, f"CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV( '{table}','',?)")
    assert public == [
        ("CEK ID", "CKP Name", "CKP ID", "Algorithm Name", "public key value", "key admin bit"),
        (bytes.fromhex(old), "kp", bytes.fromhex(alice_id), "RSA-OAEP-2048", PEM.format("kp"),
         "TRUE"),
        (bytes.fromhex(old), "bkp", bytes.fromhex(bob_id), "RSA-OAEP-2048", PEM.format("bkp"),
         "FALSE")]
    new = hex_id()
    alice.statement(f'ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD NEW VERSION ENCRYPTED '
                    f"WITH KEYPAIR \"kp\" KEYPAIR ID '{alice_id}' ENCRYPTED COLUMN KEYVALUE "
                    f"'{wrapped(6)}' COLUMN KEY ID '{new}'")
    alice.statement(f'ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY ENCRYPTED '
                    f"WITH KEYPAIR \"bkp\" KEYPAIR ID '{bob_id}' ENCRYPTED COLUMN KEYVALUE "
                    f"'{wrapped(8)}' COLUMN KEY ID '{new}'")
    assert rows(bob, key_value_call(new, bob_id))[1] == ("AES-256-CBC", bytes([8]) * 256)
    # two versions: a grant covers them all
    carol_id = key_pair(bob, "ckp")
    assert lines(alice.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY '
                                 'ENCRYPTED WITH KEYPAIR "ckp"')) == [
        [(1, TypeCode.INT, kc.GRANT_ALL_VERSIONS), (16, TypeCode.STRING, "S"),
         (2, TypeCode.STRING, "k"), (5, TypeCode.STRING, "ckp"),
         (4, TypeCode.STRING, "RSA-OAEP-2048")]]
    table = key_id_table(alice, "ENCRYPTED_WITH_KEYPAIR_ID", [alice_id])
    copies = rows(alice, f"CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( '{table}','S','k',?)")
    assert copies == [("Schema Name", "CEK ID", "encrypted CEK", "CKP ID"),
                      ("S", bytes.fromhex(new), bytes([6]) * 256, bytes.fromhex(alice_id)),
                      ("S", bytes.fromhex(old), bytes([1]) * 256, bytes.fromhex(alice_id))]
    assert carol_id


def test_drops_name_every_version_they_dropped(users):
    alice, bob = users
    first = key_pair(alice, "kp")
    cek_id = column_key(alice, "kp", first)
    with pytest.raises(SqlError):
        bob.statement('DROP CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k"')
    assert lines(alice.statement('DROP CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k"')) == [
        [(1, TypeCode.INT, kc.DROP_CEKS), (3, TypeCode.BSTRING, bytes.fromhex(cek_id)),
         (2, TypeCode.STRING, "k")]]
    with pytest.raises(SqlError):
        alice.statement(key_value_call(cek_id, first))
    second = hex_id()
    alice.statement(f"ALTER CLIENTSIDE ENCRYPTION KEYPAIR \"kp\" ADD NEW VERSION ENCODED "
                    f"PUBLIC KEYVALUE '{PEM.format(2)}' KEYPAIR ID '{second}'")
    assert lines(alice.statement('DROP CLIENTSIDE ENCRYPTION KEYPAIR "kp"')) == [
        [(1, TypeCode.INT, kc.DROP_CKPS), (6, TypeCode.BSTRING, bytes.fromhex(second)),
         (6, TypeCode.BSTRING, bytes.fromhex(first)), (5, TypeCode.STRING, "kp")]]


def test_the_current_user_and_the_key_id_tables(users):
    alice, _ = users
    answer = alice.statement("select  current_user from DUMMY")
    assert alice.sql.query(*answer.query).results[0].rows == [("alice",)]
    table = f"ALICE.__KEYIDS_{hex_id()}"
    assert local_key_id_table(f"DROP TABLE {table}", "alice") == \
        f'DROP TABLE "__KEYIDS_{table[-32:]}"'
    assert local_key_id_table("DROP TABLE T", "alice") == "DROP TABLE T"
    with pytest.raises(SqlError):
        local_key_id_table(f"DROP TABLE {table}", "bob")


@pytest.mark.parametrize("text", [
    "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('00', '11', ?)",
    "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('A' 'B', ?)",
    "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('A', 'B')",
    "CALL SYS.CLIENTSIDE_ENCRYPTION_NO_SUCH_DEV('A', ?)",
    'CREATE CLIENTSIDE ENCRYPTION KEYPAIR "kp" ALGORITHM \'RSA-OAEP-2048\' ENCODED PUBLIC '
    "KEYVALUE 'x' KEYPAIR ID 'nothex'",
    "CREATE CLIENTSIDE ENCRYPTION KEYPAIR \"kp\" ALGORITHM 'RSA-OAEP-2048' trailing",
    "LOCK CLIENTSIDE ENCRYPTION COLUMN KEY \"k\"",
])
def test_malformed_statements_are_refused(users, text):
    with pytest.raises(SqlError) as refused:
        users[0].statement(text)
    assert refused.value.code in (SYNTAX_ERROR, kc.KEY_ERROR)


def test_column_changes_are_checked_before_anything_changes(users):
    alice, bob = users
    cek_id = column_key(alice, "kp", key_pair(alice, "kp"))
    sql = alice.sql
    for text in ("CREATE TABLE P (ID INT PRIMARY KEY, V INT, W INT)", "CREATE TABLE N (V INT)",
                 "INSERT INTO P VALUES (1, 1, NULL)", "INSERT INTO N VALUES (1)"):
        sql.execute(text, auto_commit=True)
    on = 'ALTER TABLE {} ALTER ({} CLIENTSIDE ENCRYPTION ON WITH "S"."k" DETERMINISTIC)'
    refused = [(alice, on.format("N", "V"), "no primary key"),
               (alice, on.format("P", "ID"), "primary key"),
               (alice, on.format("P", "X"), "no column"),
               (alice, on.format("Q", "V"), "no table"),
               (bob, on.format("P", "W"), "holds no copy"),
               (alice, "ALTER TABLE P ALTER (W CLIENTSIDE ENCRYPTION OFF)", "not encrypted"),
               (alice, 'ALTER TABLE "P" FINISH CLIENTSIDE ENCRYPTION', "no column of P")]
    for catalogue, text, reason in refused:
        with pytest.raises(SqlError) as error:
            catalogue.statement(text)
        assert (error.value.code, reason in error.value.text) == (kc.KEY_ERROR, True), text
    before = sql.table_definition("P")
    # a column without values is encrypted at once, one with values through the client
    assert alice.statement(on.format("P", "W")).reply_lines == []
    assert kc.encrypted_columns(sql) == {("P", "W"): (kc.ENCRYPTED, bytes.fromhex(cek_id))}
    with pytest.raises(SqlError):
        alice.statement(on.format("P", "W"))  # encrypted already
    assert sql.table_definition("P") == before
    assert lines(alice.statement(on.format("P", "V")))[0][0] == (1, TypeCode.INT,
                                                                  kc.TRANSFORM_ON)
    with pytest.raises(SqlError):
        alice.statement('DROP CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k"')  # in use


def test_only_the_select_and_update_of_a_changing_table_are_rewritten(users):
    alice, _ = users
    column_key(alice, "kp", key_pair(alice, "kp"))
    for text in ("CREATE TABLE P (ID INT PRIMARY KEY, V INT)", "CREATE TABLE O (ID INT)",
                 "INSERT INTO P VALUES (1, 1)"):
        alice.sql.execute(text, auto_commit=True)
    alice.statement('ALTER TABLE P ALTER (V CLIENTSIDE ENCRYPTION ON WITH "S"."k")')
    select = 'SELECT TOP 7 "V", "ID" FROM "CALDER"."{}" WHERE "F" IS NULL OR "F" <> TRUE'
    assert kc.transform_text(select.format("P"), alice.sql) == \
        'SELECT "V", "ID" FROM "P" WHERE "F" IS NULL OR "F" <> TRUE LIMIT 7'
    assert kc.transform_text('UPDATE "CALDER"."P" SET "T" = ?', alice.sql) == \
        'UPDATE "P" SET "T" = ?'
    for untouched in (select.format("O"), select.replace("CALDER", "OTHER").format("P"),
                      'UPDATE "CALDER"."O" SET "T" = ?'):
        assert kc.transform_text(untouched, alice.sql) == untouched


def test_a_copy_sent_again_keeps_its_key_admin_bit(users):
    alice, _ = users
    pair_id = key_pair(alice, "kp")
    cek_id = column_key(alice, "kp", pair_id, byte=1)
    alice.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD KEYCOPY ENCRYPTED WITH '
                    f"KEYPAIR \"kp\" ENCRYPTED COLUMN KEYVALUE '{wrapped(2)}'")
    assert rows(alice, key_value_call(cek_id, pair_id))[1] == ("AES-256-CBC", bytes([2]) * 256)
    table = key_id_table(alice, "COLUMN_ENCRYPTION_KEY_ID", [cek_id])
    public = rows(alice, f"CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV( '{table}','',?)")
    assert [r[5] for r in public[1:]] == ["TRUE"]


def test_an_encrypted_column_is_encrypted_again_with_another_key_version(users):
    alice, bob = users
    pair_id = key_pair(alice, "kp")
    first = column_key(alice, "kp", pair_id)
    sql = alice.sql
    for table in ("P", "N"):
        sql.execute(f"CREATE TABLE {table} (ID INT PRIMARY KEY, V INT)", auto_commit=True)
    on = 'ALTER TABLE {} ALTER (V CLIENTSIDE ENCRYPTION ON WITH "S"."k"{})'
    for table in ("P", "N"):
        assert alice.statement(on.format(table, "")).reply_lines == []
    sql.execute("INSERT INTO P VALUES (1, X'0102')", auto_commit=True)
    with pytest.raises(SqlError) as error:  # the same key version and kind
        alice.statement(on.format("P", " RANDOM"))
    assert "already" in error.value.text
    second = hex_id()
    alice.statement('ALTER CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k" ADD NEW VERSION ENCRYPTED '
                    f"WITH KEYPAIR \"kp\" KEYPAIR ID '{pair_id}' ENCRYPTED COLUMN KEYVALUE "
                    f"'{wrapped(3)}' COLUMN KEY ID '{second}'")
    with pytest.raises(SqlError):  # bob holds neither version
        bob.statement(on.format("P", ""))
    # a column without values takes the newer version at once, the other kind too
    assert alice.statement(on.format("N", " DETERMINISTIC")).reply_lines == []
    assert kc.encrypted_columns(sql)[("N", "V")] == (kc.ENCRYPTED, bytes.fromhex(second))
    # one with values through the client: the target under the newer version
    assert lines(alice.statement(on.format("P", ""))) == [[
        (1, TypeCode.INT, kc.TRANSFORM_AGAIN), (16, TypeCode.STRING, "CALDER"),
        (10, TypeCode.STRING, "P"), (11, TypeCode.STRING, "V"),
        (12, TypeCode.STRING, "V__CSE_NEW"), (13, TypeCode.STRING, "V__CSE_DONE"),
        (15, TypeCode.STRING, "ID")]]
    encrypted = kc.encrypted_columns(sql)
    assert encrypted[("P", "V")] == (kc.ENCRYPTED | kc.RANDOM, bytes.fromhex(first))
    assert encrypted[("P", "V__CSE_NEW")] == (kc.ENCRYPTED | kc.RANDOM, bytes.fromhex(second))
    sql.execute("UPDATE P SET V__CSE_NEW = X'0304', V__CSE_DONE = TRUE", auto_commit=True)
    alice.statement('ALTER TABLE "CALDER"."P" FINISH CLIENTSIDE ENCRYPTION')
    sql.commit()
    assert kc.encrypted_columns(sql)[("P", "V")] == (kc.ENCRYPTED | kc.RANDOM,
                                                      bytes.fromhex(second))
    assert sql.rows("SELECT ID, V FROM P") == [[1, b"\x03\x04"]]
