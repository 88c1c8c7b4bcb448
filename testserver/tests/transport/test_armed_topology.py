"""A later reply whose topology differs from the connect one (ARM TOPOLOGY
on a member of a system), read over TCP by the suite's SQL and topology
client models: the master moved, a member left out, both; each request kind
carrying it once, the reply after it the normal one again; how it goes with
the other ARMs; a change that names no member refused."""

import json

import pytest

from calder_testserver.commands import REFUSED_CODE
from calder_testserver.protocol import MessageType, PartKind, id_list_part, options_part
from calder_testserver.testing.db_connect_info_client import database_name
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient
from calder_testserver.testing.topology_client import refusal

RETURN, ERROR = 2, 5
TA_COMMIT = 3
# b is the member the tests talk to; a and c the masters of their sites
MEMBERS = ["--member", "a,master", "--member", "b,volume=2",
           "--member", "c,site=2,site_type=2,master"]
NORMAL = [("a", True, False), ("b", False, True), ("c", True, False)]


@pytest.fixture(scope="module")
def system(tmp_path_factory):
    with started("system", *MEMBERS, tmp_path=tmp_path_factory.mktemp("system"),
                 port_switch="--ports-file", read_port=json.loads) as running:
        yield running


def lines(system, result):
    """(member, master, own) of each line of the reply's topology, None
    without the part."""
    if result.topology is None:
        return None
    assert refusal(result.topology, system.port["b"]) in (
        None, "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY")
    name_of = {port: name for name, port in system.port.items()}
    return [(name_of[r.port], r.master, r.own) for r in result.topology]


@pytest.mark.parametrize("change, expected", [
    ("MASTER=b", [("a", False, False), ("b", True, True), ("c", False, False)]),
    ("MASTER=b MASTER=c", [("a", False, False), ("b", True, True), ("c", True, False)]),
    ("WITHOUT=a", [("b", False, True), ("c", True, False)]),
    ("WITHOUT=c MASTER=b", [("a", False, False), ("b", True, True)]),
    ("WITHOUT=b", [("a", True, False), ("c", True, False)]),  # no own line
])
def test_the_armed_reply_carries_the_changed_topology(system, change, expected):
    with SqlClient.tcp(system.port["b"]) as client:
        assert lines(system, client.ping()) == NORMAL
        armed = client.execute(f"ARM TOPOLOGY {change}")
        assert (armed.kind, armed.topology) == (RETURN, None)
        assert lines(system, client.ping()) == expected
        assert lines(system, client.ping()) == NORMAL


SAMPLE = "WITHOUT=a MASTER=b"
CHANGED = [("b", True, True), ("c", False, False)]


def dbconnectinfo(client, name):
    return client.request(MessageType.DB_CONNECT_INFO, [
        options_part(PartKind.DBCONNECTINFO, [database_name(name)])])


# each request kind: how it is sent, and the kind of its reply; replies
# without a topology part of their own get one only when armed
@pytest.mark.parametrize("send, kind, own_topology", [
    (lambda c: c.ping(), RETURN, NORMAL),
    (lambda c: c.execute("SET SCHEMA OTHER"), RETURN, None),
    (lambda c: c.query("SELECT 1"), RETURN, None),
    (lambda c: c.execute("SELECT * FROM NOSUCH"), ERROR, None),  # an SQL error
    (lambda c: c.commit(), RETURN, None),
    (lambda c: c.rollback(), RETURN, None),
    (lambda c: c.drop_statement(7), RETURN, None),
    (lambda c: c.execute("STATE"), RETURN, None),
    (lambda c: c.execute("VARIABLE A=1"), RETURN, None),
    (lambda c: c.execute("REPORT"), RETURN, None),
    (lambda c: dbconnectinfo(c, b"NOWHERE"), ERROR, None),
    (lambda c: c.request(MessageType.FETCHLAST, [id_list_part(PartKind.RESULTSETID, [1])]),
     RETURN, None),
], ids=["ping", "sql", "query", "sql-error", "commit", "rollback", "drop", "state", "variable",
        "report", "dbconnectinfo", "other"])
def test_every_request_kind_carries_it_once(system, send, kind, own_topology):
    with SqlClient.tcp(system.port["b"]) as client:
        client.execute(f"ARM TOPOLOGY {SAMPLE}")
        armed = send(client)
        assert (armed.kind, lines(system, armed)) == (kind, CHANGED)
        again = send(client)
        assert (again.kind, lines(system, again)) == (kind, own_topology)


# the ARMs in order, then STATE: what its reply is, and its topology
@pytest.mark.parametrize("arms, kind, action, topology", [
    # the topology is armed beside flags, in either order, and beside an error
    ([f"TOPOLOGY {SAMPLE}", "FLAGS COMMITTED"], RETURN, TA_COMMIT, CHANGED),
    (["FLAGS COMMITTED", f"TOPOLOGY {SAMPLE}"], RETURN, TA_COMMIT, CHANGED),
    ([f"TOPOLOGY {SAMPLE}", "ERROR 596"], ERROR, None, CHANGED),
    # a second ARM TOPOLOGY replaces the first
    ([f"TOPOLOGY {SAMPLE}", "TOPOLOGY MASTER=b"], RETURN, None,
     [("a", False, False), ("b", True, True), ("c", False, False)]),
    # an armed error answers the ARM TOPOLOGY itself, which is not run
    (["ERROR 596", f"TOPOLOGY {SAMPLE}"], RETURN, None, None),
])
def test_with_a_second_arm(system, arms, kind, action, topology):
    with SqlClient.tcp(system.port["b"]) as client:
        for arm in arms:
            assert client.execute(f"ARM {arm}").topology is None
        reply = client.execute("STATE")
        assert (reply.kind, reply.action, lines(system, reply)) == (kind, action, topology)
        assert client.execute("STATE").topology is None


def test_a_dropped_reply_carries_it_before_the_close(system):
    with SqlClient.tcp(system.port["b"]) as client:
        client.execute(f"ARM TOPOLOGY {SAMPLE}")
        client.execute("ARM DROP")
        assert lines(system, client.ping()) == CHANGED
        assert client.channel.stream.sock.recv(1) == b""


@pytest.mark.parametrize("change", ["MASTER=x", "WITHOUT=a WITHOUT=nobody", "MASTER=A",
                                    "MASTER=a WITHOUT=a"])
def test_a_change_naming_no_member_or_one_twice_is_refused(system, change):
    with SqlClient.tcp(system.port["b"]) as client:
        client.execute("ARM TOPOLOGY MASTER=b")
        refused = client.execute(f"ARM TOPOLOGY {change}")
        assert (refused.kind, refused.error.code, refused.topology) == (ERROR, REFUSED_CODE, None)
        # the refused command was the armed one's request: nothing is armed now
        assert lines(system, client.ping()) == NORMAL


def test_a_server_that_is_no_member_refuses_it(tmp_path):
    with started("serve", tmp_path=tmp_path) as server, SqlClient.tcp(server.port) as client:
        refused = client.execute("ARM TOPOLOGY MASTER=a")
        assert (refused.kind, refused.error.code) == (ERROR, REFUSED_CODE)
        assert b"no member of a system" in refused.error.text
        assert client.ping().topology is None
