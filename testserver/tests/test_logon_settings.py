"""The logon options of the test server as a run gives them: fault switches,
reply options, and the received file's permissions."""

import pytest

from calder_testserver.logon import ReceivedFile, parse_fault, parse_reply_option
from calder_testserver.protocol import Option, TypeCode


@pytest.mark.parametrize("text, parsed", [
    ("stall", (("authenticate", 1), "stall")),
    ("no-auth-part@authenticate:3", (("authenticate", 3), "no-auth-part")),
    ("error@connect", (("connect", 0), "error")),
    ("wrong-proof", (("connect", 0), "wrong-proof")),
])
def test_faults(text, parsed):
    assert parse_fault(text) == parsed


@pytest.mark.parametrize("text", ["nope", "stall@later", "close@authenticate:0",
                                  "wrong-proof@authenticate", "error@connect:1"])
def test_bad_faults(text):
    with pytest.raises(ValueError):
        parse_fault(text)


@pytest.mark.parametrize("text, option", [
    ("FlagSet1:INT:0x400", Option(53, TypeCode.INT, 0x400)),
    ("4:boolean:TRUE", Option(4, TypeCode.BOOLEAN, True)),
    ("44:STRING:a:b", Option(44, TypeCode.STRING, b"a:b")),
    ("33:BSTRING:00ff", Option(33, TypeCode.BSTRING, b"\x00\xff")),
])
def test_reply_options(text, option):
    assert parse_reply_option(text) == option


@pytest.mark.parametrize("text", ["1:FLOAT:2", "Nothing:INT:1", "1:BOOLEAN:maybe", "1:INT"])
def test_bad_reply_options(text):
    with pytest.raises(ValueError):
        parse_reply_option(text)


def test_received_file_is_owner_only_even_when_it_was_there(tmp_path):
    path = tmp_path / "received.jsonl"
    path.write_text("")
    path.chmod(0o644)
    ReceivedFile(str(path))("x", connection=1)
    assert path.stat().st_mode & 0o777 == 0o600
    assert path.read_text() == '{"record": "x", "connection": 1}\n'
