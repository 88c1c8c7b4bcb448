"""The command lines the client's translator tests run: the field reference
(encode, decode) and the table files."""

import csv
import os
import subprocess
import sys

import pytest

from calder_testserver import parameter_fields, translator_tables
from calder_testserver.cesu8_reference import cesu8_of_host

TESTSERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def test_commands_run_as_modules(tmp_path):
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    for module, args, out in [
            ("parameter_fields", ["encode", "29", "UCS2BE", "00e9"], "1d02c3a9\n"),
            ("translator_tables", [str(tmp_path)], None)]:
        done = subprocess.run([sys.executable, "-m", f"calder_testserver.{module}", *args],
                              cwd=TESTSERVER, capture_output=True, text=True, timeout=30, env=env)
        assert done.returncode == 0, done.stderr
        assert out is None or done.stdout == out
    assert sorted(os.listdir(tmp_path)) == sorted(translator_tables.TABLES)


def test_hex_from_standard_input():
    # A value of 64 KiB is longer than one command-line argument may be.
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    value = "61" * 65536
    for args, given, out in [
            (["encode", "29", "ASCII", "-"], value, "1df700000100" + value + "\n"),
            (["decode", "-"], "1df700000100" + value,
             "29\t6\t65536\t" + value + "\t" + " ".join(["U+0061"] * 65536) + "\n")]:
        done = subprocess.run([sys.executable, "-m", "calder_testserver.parameter_fields", *args],
                              cwd=TESTSERVER, input=given, capture_output=True, text=True,
                              timeout=30, env=env)
        assert done.returncode == 0, done.stderr
        assert done.stdout == out


def test_batch_runs_a_command_line_a_line():
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    given = ("encode 29 UCS2BE 00e9\n\nencode 29 UTF8 ''\ndecode 1d01619d\nencode 52 NULL\n"
             "encode 29 ASCII -\nbatch\ndecode 1df8\n")
    done = subprocess.run([sys.executable, "-m", "calder_testserver.parameter_fields", "batch"],
                          cwd=TESTSERVER, input=given, capture_output=True, text=True,
                          timeout=30, env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout == (
        "1d02c3a9\nexit 0\n1d00\nexit 0\n"
        "29\t2\t1\t61\tU+0061\n157\t1\t-1\t\t\nexit 0\n"
        "error type: type code 52 has no NULL form\nexit 1\n"
        "exit 2\nexit 2\n"
        "error: parameter fields: invalid length header byte 248 of type code 29 (at byte 1)\n"
        "exit 1\n")


@pytest.mark.parametrize("args, status, out", [
    (["encode", "29", "UCS4BE", "0001f600"], 0, "1d06eda0bdedb880\n"),
    (["encode", "29", "ascii", "e9"], 0, "1d02c3a9\n"),
    (["encode", "29", "37", "ff"], 0, "1d01ff\n"),
    (["encode", "29", "UTF8", ""], 0, "1d00\n"),
    (["encode", "29", "UTF8", "616263", "--long"], 0, "1df703000000616263\n"),
    (["encode", "13", "UCS2LE", "41004200"], 0, "0d01ab\n"),
    (["encode", "13", "ascii", "2020306146662009"], 0, "0d020aff\n"),
    (["encode", "13", "BINARY", "0102"], 0, "0d020102\n"),
    (["encode", "2", "1", "feff"], 0, "02feff\n"),
    (["encode", "29", "NULL"], 0, "9d\n"),
    (["encode", "13", "ascii", "30783146"], 1, "error hex: invalid hexadecimal text '0x1F'\n"),
    (["encode", "29", "UTF8", "e282"], 1, None),
    (["encode", "29", "BINARY", "61"], 1, None),
    (["encode", "52", "NULL"], 1, "error type: type code 52 has no NULL form\n"),
    (["encode", "3", "BINARY", "01"], 1, "error length: type code 3 holds 4 bytes, not 1\n"),
    (["encode", "157", "UTF8", "61"], 1, "error type: the NULL type code 157 carries no value\n"),
    (["decode", "1d026162" "9d" "0df700000000"], 0,
     "29\t2\t2\t6162\tU+0061 U+0062\n157\t1\t-1\t\t\n13\t6\t0\t\t\n"),
    (["decode", "1d06eda0bdedb880" "1d00" "1d01ff" "0d01ff"], 0,
     "29\t2\t6\teda0bdedb880\tU+1F600\n29\t2\t0\t\t\n29\t2\t1\tff\tnot-cesu8\n"
     "13\t2\t1\tff\t\n"),
    (["decode", ""], 0, ""),
    (["decode", "1df8"], 1, "error: parameter fields: invalid length header byte 248 of type "
                            "code 29 (at byte 1)\n"),
    (["encode", "29", "UTF16", "00"], 2, ""),
    (["encode", "29", "NULL", "00"], 2, ""),
    (["decode", "1"], 2, ""),
])
def test_field_reference_command(args, status, out, capsys):
    try:
        got_status = parameter_fields.main(args)
    except SystemExit as e:
        got_status = e.code
    got_out = capsys.readouterr().out
    assert got_status == status
    if out is not None:
        assert got_out == out
    elif status == 1:
        assert got_out.startswith("error ")


@pytest.fixture(scope="module")
def tables(tmp_path_factory):
    directory = tmp_path_factory.mktemp("tables")
    assert translator_tables.main([str(directory)]) == 0
    read = {}
    for name, (columns, _) in translator_tables.TABLES.items():
        with open(directory / name, encoding="ascii", newline="") as f:
            rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
        assert rows[0] == columns and all(len(r) == len(columns) for r in rows)
        read[name] = [dict(zip(columns, r)) for r in rows[1:]]
    return read


def test_cesu8_table_covers_every_class_and_encoding(tables):
    rows = tables["cesu8.tsv"]
    seen = {(r["group"], r["encoding"]) for r in rows}
    for group, text in translator_tables.CODE_POINT_CLASSES:
        for encoding in ("UTF8", "UCS2BE", "UCS2LE", "UCS4BE", "UCS4LE", "CESU8"):
            assert (group, encoding) in seen
        assert ((group, "ASCII") in seen) == all(ord(c) < 0x100 for c in text)


def test_cesu8_table_splits_give_the_whole_value(tables):
    for row in tables["cesu8.tsv"]:
        host = bytes.fromhex(row["host_hex"])
        for at in [int(s) for s in row["splits"].split(",") if s]:
            pieces = cesu8_of_host(host[:at], row["encoding"]) + \
                cesu8_of_host(host[at:], row["encoding"])
            assert pieces.hex() == row["cesu8_hex"], row


def test_cesu8_table_rows_of_known_values(tables):
    rows = {(r["group"], r["encoding"]): r for r in tables["cesu8.tsv"]}
    assert "eda0bdedb880" in rows[("supplementary", "UTF8")]["cesu8_hex"]
    assert rows[("two-byte-latin1", "ASCII")]["cesu8_hex"] == "c280c2a0c3a9c3bf"
    assert rows[("two-byte-latin1", "ASCII")]["seven_bit"] == "0"
    assert rows[("one-byte", "UCS2LE")]["seven_bit"] == "1"


def test_hex_text_table(tables):
    rows = {(r["group"], r["encoding"]): r for r in tables["hex_text.tsv"]}
    assert rows[("ok-surrounded", "UCS4LE")]["value_hex"] == "0aff"
    assert rows[("ok-surrounded", "UCS4LE")]["value_upper"] == "0AFF"
    assert rows[("ok-odd", "ASCII")]["value_hex"] == "0abc"
    assert rows[("refused-latin1", "UTF8")]["quoted_hex"] == "c3a931"
    assert rows[("refused-latin1", "CESU8")]["quoted_hex"] == "c383c2a931"
    assert rows[("refused-digit-after-blank", "UCS2BE")]["quoted_hex"] == "31322033"
    for (group, _), row in rows.items():
        assert row["result"] == ("ok" if group.startswith("ok-") else "error36")


def test_field_header_table(tables):
    headers = {(r["type_code"], r["long_form"], r["length"]): r["header_hex"]
               for r in tables["parameter_field_headers.tsv"]}
    assert headers[("13", "0", "245")] == "0df5"
    assert headers[("13", "0", "246")] == "0df6f600"
    assert headers[("13", "0", "65536")] == "0df700000100"
    assert headers[("29", "1", "1")] == "1df701000000"
    assert headers[("29", "1", "0")] == "1df700000000"
    assert headers[("157", "0", "-1")] == "9d"
    assert headers[("5", "0", "16")] == "05"
