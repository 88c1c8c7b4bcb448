"""The implicit distributed transaction over real sockets: a session that
joins with the TRANSACTION ID of XA START writes inside the starting
session's transaction, both sessions' rows commit or roll back together
whichever of them ends it, and a join with an id that is unknown or ended,
or from a session with work of its own open, is refused."""

import pytest

from calder_testserver.protocol import MessageType, Part, PartKind
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

RETURN, ERROR = 2, 5
UNKNOWN_TRANSACTION, SESSION_IN_TRANSACTION = 9120, 9121


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("distributed")) as running:
        yield running


def xa_start(client) -> bytes:
    reply = client.request(MessageType.XA_START, [])
    assert reply.kind == RETURN
    (part,) = [p for p in reply.parts if p.kind == PartKind.TRANSACTION_ID]
    return part.data


def xa_join(client, transaction_id: bytes | None):
    parts = [] if transaction_id is None else [Part(PartKind.TRANSACTION_ID, transaction_id, 1)]
    return client.request(MessageType.XA_JOIN, parts)


@pytest.mark.parametrize("ender, end, seen", [
    ("owner", "commit", [[1], [2]]),
    ("owner", "rollback", []),
    ("branch", "commit", [[1], [2]]),  # an XA COMMIT redirected to another member
    ("branch", "rollback", []),
])
def test_a_branch_writes_inside_the_transaction_and_ends_with_it(server, ender, end, seen):
    table = f"DT_{ender}_{end}"
    with SqlClient.tcp(server.port) as owner, SqlClient.tcp(server.port) as branch, \
            SqlClient.tcp(server.port) as reader:
        owner.execute(f"CREATE TABLE {table} (A INTEGER)")
        assert owner.execute(f"INSERT INTO {table} VALUES (1)").kind == RETURN
        transaction_id = xa_start(owner)
        assert xa_join(branch, transaction_id).kind == RETURN
        written = branch.execute(f"INSERT INTO {table} VALUES (2)")
        assert written.kind == RETURN, written.error
        assert branch.rows(f"SELECT A FROM {table} ORDER BY A") == [[1], [2]]
        assert reader.rows(f"SELECT A FROM {table}") == []
        ending = {"owner": owner, "branch": branch}[ender]
        ended = ending.commit(redirected=ender == "branch") if end == "commit" \
            else ending.rollback()
        assert ended.kind == RETURN
        assert reader.rows(f"SELECT A FROM {table} ORDER BY A") == seen
        # the transaction is over: its id joins nothing, each session writes on its own
        assert xa_join(branch, transaction_id).error.code == UNKNOWN_TRANSACTION
        assert branch.execute(f"INSERT INTO {table} VALUES (3)").kind == RETURN
        assert owner.rows(f"SELECT COUNT(*) FROM {table} WHERE A = 3") == [[0]]
        assert branch.rollback().kind == RETURN


def test_a_join_is_refused_without_an_open_transaction_or_with_work_of_its_own(server):
    with SqlClient.tcp(server.port) as owner, SqlClient.tcp(server.port) as other:
        owner.execute("CREATE TABLE DT_REFUSED (A INTEGER)")
        for unknown in (None, b"", b"\xff" * 8):
            refused = xa_join(other, unknown)
            assert (refused.kind, refused.error.code) == (ERROR, UNKNOWN_TRANSACTION)
        transaction_id = xa_start(owner)
        other.execute("INSERT INTO DT_REFUSED VALUES (1)")
        assert xa_join(other, transaction_id).error.code == SESSION_IN_TRANSACTION
        other.rollback()
        assert xa_join(other, transaction_id).kind == RETURN
        other.execute("INSERT INTO DT_REFUSED VALUES (2)")
        owner.disconnect()  # the owner gone, its transaction is rolled back
        assert xa_join(other, transaction_id).error.code == UNKNOWN_TRANSACTION
        assert other.rows("SELECT A FROM DT_REFUSED") == []
