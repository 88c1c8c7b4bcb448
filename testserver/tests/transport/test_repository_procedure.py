"""The repository procedure over a real socket: SYS.REPOSITORY_REST
prepared as the repository tool calls it, its two VARBINARY parameters
described, and a framed request answered in the OUT parameter, a reply of
more than 1,024 bytes included."""

import json
import struct

import pytest

from calder_testserver.protocol import PartKind, encode_parameter_field
from calder_testserver.repository.framing import Message, frame, unframe
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

VARBINARY, IN, OUT = 13, 1, 4


def output_field(data: bytes) -> bytes:
    """The bytes of one VARBINARY field: its length header, then the bytes."""
    head = data[0]
    if head <= 245:
        return data[1:1 + head]
    size, skip = (struct.unpack_from("<H", data, 1)[0], 3) if head == 246 else \
        (struct.unpack_from("<I", data, 1)[0], 5)
    return data[skip:skip + size]


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("repository")) as running:
        with SqlClient.tcp(running.port) as opened:
            yield opened


@pytest.mark.parametrize("text", ["{CALL SYS.REPOSITORY_REST(?, ?)}",
                                  "call sys.repository_rest(?, ?)"])
def test_a_framed_request_through_the_prepared_call(client, text):
    prepared = client.prepare(text)
    assert [(p.name, p.type_code, p.mode) for p in prepared.parameters] == [
        ("REQUEST", VARBINARY, IN), ("RESPONSE", VARBINARY, OUT)]
    replies = []
    for body in ({"action": "get", "what": "dbSchemaVersion"},
                 {"action": "read", "what": "object", "session": {"sessionType": "1"},
                  "object": {"package": "calder.demo", "name": "big", "suffix": "txt"},
                  "version": {"versionType": "1"}, "winformat": "0"}):
        request = frame(Message(json.dumps(body).encode()))
        reply = client.execute_prepared(prepared.statement_id,
                                        [[encode_parameter_field(VARBINARY, request)]])
        assert reply.function_code == 8
        (part,) = [p for p in reply.parts if p.kind == PartKind.OUTPUTPARAMETERS]
        replies.append(output_field(part.data))
    schema, big = (unframe(r) for r in replies)
    assert json.loads(schema.json)["version"] == "40"
    assert len(replies[1]) > 1024 and len(big.texts[0]) == 3000
    assert json.loads(big.json)["error-code"] == "0"
