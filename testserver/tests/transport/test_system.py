"""The system launcher: several members on loopback, each read over TCP by
the client models (logon, topology, DBCONNECTINFO): the topology every
member sends with its own line, the master, the database-name redirect to
another member, the members that are down, refuse, answer ERROR or stall,
and the topology faults as a client's checks see them."""

import json
import socket

import pytest

from calder_testserver.logon import AUTHENTICATION_FAILED
from calder_testserver.protocol import (MessageType, PartKind, decode_error_part,
                                        decode_options, decode_reply)
from calder_testserver.testing.client import Channel, ClientError, request_packet
from calder_testserver.testing.db_connect_info_client import database_name, db_connect_info
from calder_testserver.testing.logon_client import Credentials, authenticate_and_connect
from calder_testserver.testing.processes import started
from calder_testserver.testing.topology_client import (duplicate_ids, host_and_port, master,
                                                       read_topology, refusal)

GOOD = Credentials(b"TESTER", b"secret-of-the-test")
MEMBERS = [
    {"name": "master", "site": 1, "volume": 1, "master": True, "load": 0.25,
     "databases": ["MAIN", "OTHER=@other"]},
    {"name": "worker", "site": 1, "volume": 2},
    {"name": "other", "site": 2, "volume": 1, "site_type": 2, "master": True,
     "databases": ["OTHER"]},
    {"name": "down", "site": 1, "volume": 3, "mode": "down"},
    {"name": "refuse", "site": 1, "volume": 4, "mode": "refuse"},
    {"name": "error", "site": 1, "volume": 5, "mode": "error"},
    {"name": "stall", "site": 1, "volume": 6, "mode": "stall"},
]
# every member breaks its own topology in one way; the first is the master
FAULTY = [{"name": fault, "volume": number, "topology_fault": fault, "master": number == 1}
          for number, fault in enumerate(["unparsable-host", "bad-port", "duplicate-ids",
                                          "no-master", "no-own", "own-port"], start=1)]


def start(tmp_path, members, *args):
    credentials = tmp_path / "credentials.json"
    credentials.write_text(json.dumps({"user": GOOD.user.decode(),
                                       "password": GOOD.password.decode()}))
    config = tmp_path / "system.json"
    config.write_text(json.dumps({"members": members}))
    return started("system", "--config", str(config), "--credentials-file", str(credentials),
                   *args, tmp_path=tmp_path, port_switch="--ports-file",
                   read_port=json.loads)


@pytest.fixture(scope="module")
def system(tmp_path_factory):
    with start(tmp_path_factory.mktemp("system"), MEMBERS) as running:
        yield running


def logon(port, timeout=5.0):
    with Channel.tcp(port, timeout=timeout) as channel:
        channel.open()
        return authenticate_and_connect(channel, GOOD)


def topology_in(reply):
    part = reply.segments[0].find(PartKind.TOPOLOGY_INFORMATION)
    return read_topology(part.argument_count, part.data)


def topology_of(port):
    """The topology of the CONNECT reply; a PING on the session brings the same."""
    with Channel.tcp(port, timeout=5) as channel:
        channel.open()
        result = authenticate_and_connect(channel, GOOD)
        assert result.outcome == "connected"
        channel.send(request_packet(message_type=MessageType.PING,
                                    session_id=result.reply.session_id, packet_count=1))
        assert topology_in(decode_reply(channel.receive())) == topology_in(result.reply)
    return topology_in(result.reply)


@pytest.mark.parametrize("name", ["master", "worker", "other"])
def test_each_member_sends_the_whole_system_with_its_own_line(system, name):
    ports = system.port
    records = topology_of(ports[name])
    assert refusal(records, ports[name]) is None
    assert [(host_and_port(r), r.site_volume_id, r.site_type, r.master, r.own)
            for r in records] == [
        (("127.0.0.1", ports[m["name"]]), m["site"] << 24 | m["volume"],
         m.get("site_type", 1), m.get("master", False), m["name"] == name) for m in MEMBERS]
    assert records[0].host_number == 0.25
    # the first master of the index service, on the primary site
    assert master(records) == 0x01000001


def test_the_ports_file_names_every_member_and_a_down_one_is_closed(system):
    assert sorted(system.port) == sorted(m["name"] for m in MEMBERS)
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", system.port["down"]), timeout=2).close()


def test_a_database_of_another_member_redirects_there(system):
    ports = system.port
    options = [(o.id, o.value) for o in decode_options(db_connect_info(
        ports["master"], database_name(b"OTHER")).segments[0].find(PartKind.DBCONNECTINFO))]
    assert options == [(2, b"127.0.0.1"), (3, ports["other"]), (4, False)]
    # where the redirect leads, the database is served, and that member
    # names itself in its topology
    redirected = db_connect_info(options[1][1], database_name(b"OTHER"))
    assert decode_options(redirected.segments[0].find(PartKind.DBCONNECTINFO))[0].value is True
    own = [r for r in topology_of(options[1][1]) if r.own]
    assert [host_and_port(r) for r in own] == [("127.0.0.1", ports["other"])]
    here = db_connect_info(ports["master"], database_name(b"MAIN")).segments[0]
    assert [(o.id, o.value) for o in decode_options(here.find(PartKind.DBCONNECTINFO))] == [
        (4, True)]


def test_a_refusing_member_accepts_and_closes(system):
    # nothing is sent, so that the close comes as an end of stream, not a reset
    with socket.create_connection(("127.0.0.1", system.port["refuse"]), timeout=5) as sock:
        assert sock.recv(1) == b""
    system.wait_for_event("refuse", where=lambda e: e["member"] == "refuse")


def test_an_error_member_answers_the_logon_with_an_error(system):
    result = logon(system.port["error"])
    assert result.outcome == "error"
    (entry,) = decode_error_part(result.reply.segments[0].find(PartKind.ERROR))
    assert entry.code == AUTHENTICATION_FAILED


def test_a_stalling_member_accepts_and_never_answers(system):
    with Channel.tcp(system.port["stall"], timeout=0.3) as channel:
        with pytest.raises(ClientError) as raised:
            channel.open()
    assert raised.value.kind == "timeout"
    system.wait_for_event("stall", where=lambda e: e["member"] == "stall")


@pytest.fixture(scope="module")
def faulty(tmp_path_factory):
    with start(tmp_path_factory.mktemp("faulty"), FAULTY) as running:
        yield running


@pytest.mark.parametrize("fault, reason, has_master, duplicates", [
    ("unparsable-host", "INVALID TOPOLOGY HOST OR PORT", True, []),
    ("bad-port", "INVALID TOPOLOGY HOST OR PORT", True, []),
    ("duplicate-ids", None, True, [0x01000001]),
    ("no-master", None, False, []),
    ("no-own", "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY", True, []),
    ("own-port", "PORT FORWARDING", True, []),
])
def test_each_topology_fault_of_a_member(faulty, fault, reason, has_master, duplicates):
    records = topology_of(faulty.port[fault])
    assert refusal(records, faulty.port[fault]) == reason
    assert (master(records) is not None, duplicate_ids(records)) == (has_master, duplicates)


def test_the_switches_form_and_the_fault_of_every_member(tmp_path):
    credentials = tmp_path / "credentials.json"
    credentials.write_text(json.dumps({"user": GOOD.user.decode(),
                                       "password": GOOD.password.decode()}))
    with started("system", "--member", "a,master,volume=7", "--member", "b,site=3,volume=8",
                 "--topology-fault", "no-master", "--credentials-file", str(credentials),
                 "--received-file", str(tmp_path / "received.jsonl"),
                 tmp_path=tmp_path, port_switch="--ports-file",
                 read_port=json.loads) as running:
        for name in ("a", "b"):
            records = topology_of(running.port[name])
            assert [r.site_volume_id for r in records] == [0x01000007, 0x03000008]
            assert master(records) is None and refusal(records, running.port[name]) is None
    received = [json.loads(line) for line in
                (tmp_path / "received.jsonl").read_text().splitlines()]
    assert [r["connection"] for r in received if r["record"] == "connect"] == [1, 1]
