"""The repository procedure over a real socket: SYS.REPOSITORY_REST
prepared as the repository tool calls it, its two VARBINARY parameters
described, and a framed request answered in the OUT parameter, a reply of
more than 1,024 bytes included."""

import json
import struct

import pytest

from calder_testserver.protocol import (MessageType, Part, PartKind, encode_parameter_field,
                                        id_list_part)
from calder_testserver.repository.filling import RepositoryFile
from calder_testserver.repository.framing import FramingError, Message, frame, unframe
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


def repository_call(client, prepared, body: dict, texts=()) -> bytes:
    """The framed reply's bytes of one call of the prepared procedure."""
    request = frame(Message(json.dumps(body).encode(), list(texts)))
    reply = client.execute_prepared(prepared.statement_id,
                                    [[encode_parameter_field(VARBINARY, request)]])
    (part,) = [p for p in reply.parts if p.kind == PartKind.OUTPUTPARAMETERS]
    return output_field(part.data)


MINE = {"sessionType": "2", "owner": "DEVELOPER", "workspace": ""}
WORK = {"package": "calder.work", "name": "a", "suffix": "txt"}


WRITE = {"action": "write", "what": "object", "session": MINE, "object": WORK}


@pytest.fixture
def filled(tmp_path):
    """A repository file holding only calder.work/a.txt, version 2."""
    repository = RepositoryFile(tmp_path / "repository.sqlite", content=False)
    repository.add_package("calder.work")
    repository.add_object("calder.work", "a.txt", "one\n")
    repository.add_object("calder.work", "a.txt", "two\n")
    yield repository
    repository.close()


def test_the_server_keeps_its_repository_in_the_file_a_test_fills(filled, tmp_path):
    with started("serve", "--repository-db", filled.path, tmp_path=tmp_path) as running, \
            SqlClient.tcp(running.port) as client:
        prepared = client.prepare("{CALL SYS.REPOSITORY_REST(?, ?)}")
        read = unframe(repository_call(client, prepared, {
            "action": "read", "what": "object", "session": {"sessionType": "1"},
            "object": WORK, "version": {"versionType": "1"}, "winformat": "0"}))
        assert (json.loads(read.json)["metadata"]["version_id"], read.texts) == ("2", [b"two\n"])
        # A version written between two calls is what the next call finds ...
        filled.add_object("calder.work", "a.txt", "three\n")
        versions = unframe(repository_call(client, prepared, {
            "action": "get", "what": "numberOfLatestVersion", "session": {"sessionType": "1"},
            "object": WORK}))
        assert json.loads(versions.json)["version"] == "3"
        # ... and what the server writes is in the file.
        written = unframe(repository_call(client, prepared, WRITE, [b"mine\n"]))
        assert json.loads(written.json)["error-code"] == "0"
    assert filled.inactive_objects() == {("calder.work", "a.txt"): b"mine\n"}


@pytest.mark.parametrize("fault, carried_out", [("close@2", False), ("cut:40@2", True)])
def test_a_repository_fault_ends_the_connection_at_the_call_it_names(filled, tmp_path, fault,
                                                                    carried_out):
    with started("serve", "--repository-db", filled.path, "--repository-fault", fault,
                 tmp_path=tmp_path) as running:
        with SqlClient.tcp(running.port) as client:
            prepared = client.prepare("{CALL SYS.REPOSITORY_REST(?, ?)}")
            first = repository_call(client, prepared, {"action": "get", "what": "contentVendor"})
            assert json.loads(unframe(first).json)["error-code"] == "0"
            request = frame(Message(json.dumps(WRITE).encode(), [b"lost?\n"]))
            client.send(MessageType.EXECUTE, [
                id_list_part(PartKind.STATEMENTID, [prepared.statement_id]),
                Part(PartKind.PARAMETERS, encode_parameter_field(VARBINARY, request), 1)])
            received = b""
            while True:
                data = client.channel.stream.sock.recv(65536)
                if not data:
                    break
                received += data
        # The next session counts on: its calls are past the fault.
        with SqlClient.tcp(running.port) as client:
            prepared = client.prepare("{CALL SYS.REPOSITORY_REST(?, ?)}")
            later = repository_call(client, prepared, {"action": "get", "what": "contentVendor"})
            assert json.loads(unframe(later).json)["error-code"] == "0"
    assert len(received) == (40 if carried_out else 0)
    assert filled.inactive_objects() == ({("calder.work", "a.txt"): b"lost?\n"}
                                         if carried_out else {})


def test_a_shortened_reply_is_a_whole_value_that_holds_less_than_its_frame(filled, tmp_path):
    """short:M@N: the call is carried out and answered in full on a connection
    that goes on, but its value holds only the first M bytes of the framed
    message, whose lengths announce more."""
    with started("serve", "--repository-db", filled.path, "--repository-fault", "short:20@2",
                 tmp_path=tmp_path) as running:
        with SqlClient.tcp(running.port) as client:
            prepared = client.prepare("{CALL SYS.REPOSITORY_REST(?, ?)}")
            body = {"action": "get", "what": "contentVendor"}
            whole = repository_call(client, prepared, body)
            short = repository_call(client, prepared, body)
            again = repository_call(client, prepared, body)
    assert short == whole[:20] and len(whole) > 20
    assert struct.unpack_from("<i", short, 10)[0] > len(short) - 14  # the JSON runs past it
    with pytest.raises(FramingError):
        unframe(short)
    assert again == whole
