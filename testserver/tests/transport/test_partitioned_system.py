"""A system whose tables are hash- and range-partitioned over its members:
the TABLE LOCATION and PARTITION INFO parts of a prepare reply in the
layout of docs/wire-protocol.md, and each member taking only the rows it
holds, the others failing with their error in the reply's place for them."""

import json
import struct

import pytest

from calder_testserver.prepared_requests import WRONG_MEMBER
from calder_testserver.protocol import PartKind, encode_parameter_field
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

MEMBERS = [{"name": "a", "site": 1, "volume": 1, "master": True},
           {"name": "b", "site": 1, "volume": 2}, {"name": "c", "site": 2, "volume": 7}]
IDS = {"a": 1 << 24 | 1, "b": 1 << 24 | 2, "c": 2 << 24 | 7}
TABLES = ["HT:hash:ID:a,b,c", "RT:range:ID:a=0..100,b=100..200,c=500,a=*", "CT:hash:ID:c"]
INT, NVARCHAR = 3, 11


@pytest.fixture(scope="module")
def system(tmp_path_factory):
    tmp_path = tmp_path_factory.mktemp("partitioned")
    config = tmp_path / "system.json"
    config.write_text(json.dumps({"members": MEMBERS, "tables": TABLES}))
    with started("system", "--config", str(config), tmp_path=tmp_path,
                 port_switch="--ports-file", read_port=json.loads) as running:
        with SqlClient.tcp(running.port["a"]) as setup:
            setup.execute("CREATE TABLE HT (ID INT, NAME NVARCHAR(20))")
            setup.execute("CREATE TABLE RT (ID INT, NAME NVARCHAR(20))")
            setup.execute("CREATE TABLE CT (ID INT, NAME NVARCHAR(20))")
            setup.execute("CREATE TABLE PLAIN (ID INT)")
        yield running


def part_of(result, kind: int):
    found = [p for p in result.parts if p.kind == kind]
    return found[0] if found else None


def int32s(data: bytes, at: int, n: int) -> list[int]:
    return list(struct.unpack_from(f"<{n}i", data, at))


def read_partition_info(data: bytes):
    """The node as the layout says: method, key parameters, partitions."""
    method = data[0]
    keys, count = struct.unpack_from("<ii", data, 8)
    at = 16
    key_entries = []
    for _ in range(keys):
        index, granularity, letter, mode = struct.unpack_from("<iBcB", data, at)
        key_entries.append((index, granularity, letter.decode(), mode))
        at += 8
    partitions = []
    for _ in range(count):
        if method == 2:
            number, m = struct.unpack_from("<ii", data, at)
            partitions.append((number, int32s(data, at + 8, m)))
            at += 8 + 4 * m
        else:
            flags = data[at]
            (m,) = struct.unpack_from("<i", data, at + 4)
            ids = int32s(data, at + 8, m)
            at += 8 + 4 * m
            (n,) = struct.unpack_from("<i", data, at)
            low = data[at + 4:at + 4 + n]
            at += 4 + n
            (n,) = struct.unpack_from("<i", data, at)
            high = data[at + 4:at + 4 + n]
            at += 4 + n
            partitions.append((flags, ids, low, high))
    assert at == len(data)
    return method, key_entries, partitions


def test_prepare_replies_say_where_the_rows_live(system):
    with SqlClient.tcp(system.port["b"]) as client:
        insert = client.prepare("INSERT INTO HT (NAME, ID) VALUES (?, ?)")
        location = part_of(insert, PartKind.TABLE_LOCATION)
        assert location.argument_count == 3
        assert int32s(location.data, 0, 3) == [IDS["a"], IDS["b"], IDS["c"]]
        info = part_of(insert, PartKind.PARTITION_INFO)
        assert info.argument_count == 1
        assert read_partition_info(info.data) == (
            2, [(2, 0, "I", 2)], [(1, [IDS["a"]]), (2, [IDS["b"]]), (3, [IDS["c"]])])
        # TABLE LOCATION comes before the PARTITION INFO a client reads after it
        kinds = [p.kind for p in insert.parts]
        assert kinds.index(PartKind.TABLE_LOCATION) < kinds.index(PartKind.PARTITION_INFO)
        select = client.prepare("SELECT NAME FROM RT WHERE ID = ?")
        assert read_partition_info(part_of(select, PartKind.PARTITION_INFO).data) == (
            3, [(1, 0, "I", 2)], [(1, [IDS["a"]], b"0", b"100"), (1, [IDS["b"]], b"100", b"200"),
                                  (0, [IDS["c"]], b"500", b""), (3, [IDS["a"]], b"", b"")])
        # without a parameter for the key, where the table lives; no table of the system: none
        whole = client.prepare("SELECT COUNT(*) FROM HT")
        assert part_of(whole, PartKind.TABLE_LOCATION) is not None
        assert part_of(whole, PartKind.PARTITION_INFO) is None
        plain = client.prepare("INSERT INTO PLAIN VALUES (?)")
        assert part_of(plain, PartKind.TABLE_LOCATION) is None


def rows_of(keys: list[int]) -> list[list[bytes]]:
    return [[encode_parameter_field(INT, struct.pack("<i", k)),
             encode_parameter_field(29, f"n{k}".encode())] for k in keys]


def test_each_member_takes_only_its_rows(system):
    keys = list(range(1, 31))
    taken = {}
    for name in ("a", "b", "c"):
        with SqlClient.tcp(system.port[name]) as client:
            prepared = client.prepare("INSERT INTO HT VALUES (?, ?)")
            result = client.execute_prepared(prepared.statement_id, rows_of(keys),
                                             auto_commit=True)
            assert len(result.counts) == len(keys)
            taken[name] = [k for k, n in zip(keys, result.counts) if n == 1]
            refused = [k for k, n in zip(keys, result.counts) if n == -3]
            assert sorted(taken[name] + refused) == keys
            assert {e.code for e in result.errors} <= {WRONG_MEMBER}
            assert [e.position for e in result.errors] == [keys.index(k) + 1 for k in refused]
    # every row is held by exactly one member, and all members hold some
    assert sorted(sum(taken.values(), [])) == keys and all(taken.values())
    with SqlClient.tcp(system.port["a"]) as client:
        assert client.rows("SELECT COUNT(*) FROM HT") == [[30]]


@pytest.mark.parametrize("key, holder", [(0, "a"), (99, "a"), (100, "b"), (199, "b"),
                                         (500, "c"), (200, "a"), (-5, "a"), (None, "a")])
def test_range_partitions(system, key, holder):
    for name in ("a", "b", "c"):
        with SqlClient.tcp(system.port[name]) as client:
            prepared = client.prepare("SELECT NAME FROM RT WHERE ID = ?")
            field = encode_parameter_field(INT, None if key is None else struct.pack("<i", key))
            result = client.execute_prepared(prepared.statement_id, [[field]])
            if name == holder:
                assert result.kind == 2, result.error
            else:
                assert result.error.code == WRONG_MEMBER



def test_a_write_without_its_key_as_parameter_runs_only_where_the_table_lies(system):
    for name in ("a", "b", "c"):
        with SqlClient.tcp(system.port[name]) as client:
            prepared = client.prepare("UPDATE CT SET NAME = ? WHERE ID = 7")
            assert part_of(prepared, PartKind.PARTITION_INFO) is None
            field = encode_parameter_field(NVARCHAR, b"seven")
            result = client.execute_prepared(prepared.statement_id, [[field]], auto_commit=True)
            if name == "c":
                assert result.error is None, result.error
            else:
                assert result.error.code == WRONG_MEMBER
