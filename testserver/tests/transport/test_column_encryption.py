"""Client-side encryption over real sockets: the reply options of an
administration statement, the key procedures as result sets, per user (a
logged-on user and a second session of another user), and a column
encrypted on the client: its parameters and columns carry the extension
flag and key id, its cipher text is stored and served as it came."""

import base64
import json
import struct

import pytest

from calder_testserver import key_catalogue as kc
from calder_testserver.protocol import (PartKind, TypeCode, decode_metadata_extension,
                                        decode_multiline_options, encode_parameter_field)
from calder_testserver.testing.client import Channel
from calder_testserver.testing.logon_client import Credentials, authenticate_and_connect
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

RETURN, ERROR = 2, 5
PAIR_ID, CEK_ID = "0123456789ABCDEF0123456789ABCDEF", "FEDCBA9876543210FEDCBA9876543210"
CIPHER = bytes(range(32))  # what a client's column cipher made of a value


def parts_of(result, kind: int) -> list:
    return [p for p in result.parts if p.kind == kind]


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    tmp_path = tmp_path_factory.mktemp("encryption")
    credentials = tmp_path / "credentials.json"
    credentials.write_text(json.dumps({"user": "alice", "password": "P"}))
    with started("serve", "--credentials-file", str(credentials), "--reply-option",
                 "ClientSideColumnEncryptionVersion:INT:1", tmp_path=tmp_path) as running:
        yield running


@pytest.fixture
def alice(server):
    with Channel.tcp(server.port) as channel:
        channel.open()
        assert authenticate_and_connect(channel, Credentials(b"alice", b"P")).outcome == \
            "connected"
        yield SqlClient(channel, extension=True)


def test_keys_columns_and_the_two_users(server, alice):
    reply = alice.execute('CREATE CLIENTSIDE ENCRYPTION KEYPAIR "kp" ALGORITHM \'RSA-OAEP-2048\'')
    (options,) = parts_of(reply, PartKind.SQL_REPLY_OPTIONS)
    assert reply.function_code == kc.DDL_FUNCTION_CODE
    assert [[(o.id, o.value) for o in line] for line in decode_multiline_options(options)] == \
        [[(1, kc.CREATE_CKP), (5, b"kp"), (4, b"RSA-OAEP-2048")]]
    for text in (f"CREATE CLIENTSIDE ENCRYPTION KEYPAIR \"kp\" ALGORITHM 'RSA-OAEP-2048' "
                 f"ENCODED PUBLIC KEYVALUE 'PEM' KEYPAIR ID '{PAIR_ID}'",
                 "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY \"S\".\"k\" ALGORITHM 'AES-256-CBC' "
                 "ENCRYPTED WITH KEYPAIR \"kp\" ENCRYPTED COLUMN KEYVALUE "
                 f"'{base64.b64encode(bytes(256)).decode()}' COLUMN KEY ID '{CEK_ID}'",
                 "CREATE TABLE E (ID INT PRIMARY KEY, V INT)",
                 'ALTER TABLE E ALTER (V CLIENTSIDE ENCRYPTION ON WITH "S"."k" RANDOM)'):
        reply = alice.execute(text, auto_commit=True)
        assert reply.kind == RETURN, (text, reply.error)
    key_value = f"CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('{CEK_ID}', '{PAIR_ID}', ?)"
    assert alice.query(key_value).result_sets[0].rows == [["AES-256-CBC", bytes(256)]]
    assert alice.query("SELECT CURRENT_USER FROM DUMMY").result_sets[0].rows == [["alice"]]
    flag = kc.ENCRYPTED | kc.RANDOM
    extension = [None, bytes.fromhex(CEK_ID)]
    # the parameter of the encrypted column: its type, the flag and the key id
    prepared = alice.prepare("INSERT INTO E VALUES (?, ?)")
    (metadata,) = parts_of(prepared, PartKind.PARAMETERMETADATA)
    assert decode_metadata_extension(metadata, 16)[0] == extension
    assert metadata.data[32 + 1:32 + 2] == bytes([flag])  # after the ID's flag byte 0
    assert [p.type_code for p in prepared.parameters] == [TypeCode.INT, TypeCode.INT]
    plain = [encode_parameter_field(TypeCode.INT, struct.pack("<i", 2)),
             encode_parameter_field(TypeCode.INT, struct.pack("<i", 7))]
    refused = alice.execute_prepared(prepared.statement_id, [plain])
    assert refused.kind == ERROR and b"cipher text" in refused.error.text
    cipher = [plain[0], encode_parameter_field(kc.ENCRYPTED_VALUE, CIPHER)]
    null = [encode_parameter_field(TypeCode.INT, struct.pack("<i", 3)),
            encode_parameter_field(13, None)]
    assert alice.execute_prepared(prepared.statement_id, [cipher, null],
                                  auto_commit=True).counts == [1, 1]
    reply = alice.query("SELECT V FROM E ORDER BY ID")
    (columns,) = parts_of(reply, PartKind.RESULTSETMETADATA)
    assert columns.data[1] == TypeCode.INT and columns.data[24:41] == \
        bytes([flag]) + bytes.fromhex(CEK_ID)
    (rows,) = parts_of(reply, PartKind.RESULTSET)
    assert rows.argument_count == 2 and rows.data.startswith(bytes([32]) + CIPHER + b"\xff")
    # another user: no copy of the key, and no extension to be told with
    with SqlClient.tcp(server.port) as other:
        assert other.query("SELECT CURRENT_USER FROM DUMMY").result_sets[0].rows == \
            [["SYSTEM"]]
        reply = other.query(key_value)
        assert reply.kind == ERROR and reply.error.code == kc.KEY_ERROR
        served = other.query("SELECT V FROM E ORDER BY ID").result_sets[0]
        assert [c.type_code for c in served.columns] == [13]
        assert served.rows == [[CIPHER], [None]]
        reply = other.execute('DROP CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k"')
        assert reply.kind == ERROR and reply.error.code == kc.KEY_ERROR
    reply = alice.execute('DROP CLIENTSIDE ENCRYPTION COLUMN KEY "S"."k"')
    assert reply.kind == ERROR and b"encrypts column E.V" in reply.error.text


def test_a_column_with_values_changes_its_encryption_through_the_client(alice):
    pair_id, cek_id = "11" * 16, "22" * 16
    for text in (f"CREATE CLIENTSIDE ENCRYPTION KEYPAIR \"kp2\" ALGORITHM 'RSA-OAEP-2048' "
                 f"ENCODED PUBLIC KEYVALUE 'PEM' KEYPAIR ID '{pair_id}'",
                 "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY \"S\".\"k2\" ALGORITHM 'AES-256-CBC' "
                 "ENCRYPTED WITH KEYPAIR \"kp2\" ENCRYPTED COLUMN KEYVALUE "
                 f"'{base64.b64encode(bytes(256)).decode()}' COLUMN KEY ID '{cek_id}'",
                 "CREATE TABLE M (ID INT PRIMARY KEY, V INT)",
                 "INSERT INTO M VALUES (1, 10), (2, 20), (3, 30)"):
        assert alice.execute(text, auto_commit=True).kind == RETURN, text
    reply = alice.execute('ALTER TABLE M ALTER (V CLIENTSIDE ENCRYPTION ON WITH "S"."k2")')
    (options,) = parts_of(reply, PartKind.SQL_REPLY_OPTIONS)
    assert [[(o.id, o.value) for o in line] for line in decode_multiline_options(options)] == \
        [[(1, kc.TRANSFORM_ON), (16, b"CALDER"), (10, b"M"), (11, b"V"), (12, b"V__CSE_NEW"),
          (13, b"V__CSE_DONE"), (15, b"ID")]]
    select = alice.prepare('SELECT TOP 2 "V", "ID" FROM "CALDER"."M" WHERE "V__CSE_DONE" IS '
                           'NULL OR "V__CSE_DONE" <> TRUE')
    update = alice.prepare('UPDATE "CALDER"."M" SET "V__CSE_NEW" = ?, "V__CSE_DONE" = TRUE '
                           'WHERE "ID" = ?')
    (metadata,) = parts_of(update, PartKind.PARAMETERMETADATA)
    assert decode_metadata_extension(metadata, 16)[0] == [bytes.fromhex(cek_id), None]
    finish = 'ALTER TABLE "CALDER"."M" FINISH CLIENTSIDE ENCRYPTION'
    passes = []
    while True:
        rows = alice.execute_prepared(select.statement_id).result_sets[0].rows
        passes.append(len(rows))
        if not rows:
            break
        if len(passes) == 1:  # not every row moved yet
            assert alice.execute(finish).kind == ERROR
        moved = [[encode_parameter_field(kc.ENCRYPTED_VALUE, bytes([v]) * 16),
                  encode_parameter_field(TypeCode.INT, struct.pack("<i", i))] for v, i in rows]
        assert alice.execute_prepared(update.statement_id, moved).counts == [1] * len(rows)
        alice.commit()
    assert passes == [2, 1, 0]
    assert alice.execute('LOCK TABLE "CALDER"."M" IN EXCLUSIVE MODE').kind == RETURN
    assert alice.execute(finish, auto_commit=True).kind == RETURN
    reply = alice.query("SELECT * FROM M ORDER BY ID")
    (columns,) = parts_of(reply, PartKind.RESULTSETMETADATA)
    assert columns.argument_count == 2  # the target and flag columns are gone
    assert decode_metadata_extension(columns, 24)[0] == [None, bytes.fromhex(cek_id)]
    (rows,) = parts_of(reply, PartKind.RESULTSET)
    assert rows.data == b"".join(b"\x01" + struct.pack("<i", i) + bytes([16]) + bytes([v]) * 16
                                 for i, v in ((1, 10), (2, 20), (3, 30)))
