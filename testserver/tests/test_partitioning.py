"""Partitioned tables: the specifications a system takes and refuses, the
key texts, and the member each key goes to by hash and by range."""

import json
import pathlib

import pytest

from calder_testserver.partitioning import key_text, lookup2, parse_table

IDS = {"a": 0x01000001, "b": 0x01000002, "c": 0x02000007}


@pytest.mark.parametrize("spec", [
    "T:hash:ID", "T:list:ID:a", "T:hash:ID:a,x", "T:range:ID:a=0..10,b=5..20",
    "T:range:ID:a=*,b=0..10", "T:range:ID:a=-5..0", "T:range:ID:a=10..10", "T:range:ID:a=z",
    "T:range:ID:a=0..10,b=3",
])
def test_specifications_refused(spec):
    with pytest.raises(ValueError):
        parse_table(spec, IDS)


def test_keys_by_hash_and_by_range():
    hashed = parse_table("t:hash:id:a,b,c", IDS)
    assert (hashed.name, hashed.column) == ("T", "ID")
    for key in range(-20, 60):
        assert hashed.member_of(key) == "abc"[lookup2(str(key).encode()) % 3]
    assert hashed.member_of(None) is None
    ranged = parse_table("T:range:ID:a=0..100,b=100..200,c=500,a=*", IDS)
    assert [ranged.member_of(k) for k in (0, 99, 100, 199, 200, 500, 501, -1, None)] == [
        "a", "a", "b", "b", "a", "c", "a", "a", "a"]
    assert parse_table("T:range:ID:a=0..10", IDS).member_of(10) is None
    assert ranged.holders() == ["a", "b", "c"]


def test_key_texts():
    assert key_text(-7, "I", True) == b"-7" and key_text(-7, "I", False) == b""
    assert key_text("Grüße  ", "S", True) == "Grüße".encode()
    assert key_text("7", "I", True) is None and key_text(None, "S", True) is None


def test_lookup2_against_an_independent_implementation():
    vectors = json.loads((pathlib.Path(__file__).with_name("lookup2_vectors.json"))
                         .read_text(encoding="utf-8"))
    assert len(vectors) > 10
    for vector in vectors:
        assert lookup2(vector["text"].encode("utf-8")) == vector["lookup2"], vector["text"]
