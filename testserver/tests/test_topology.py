"""The TOPOLOGY INFORMATION part the system's members send, read back by the
client model of testing/topology_client.py (which reads by option id, not
by the encoder's type codes), each topology fault as the client's checks
see it, and the system launcher's configuration errors."""

import struct

import pytest

from calder_testserver import system
from calder_testserver.testing.topology_client import (Record, duplicate_ids, host_and_port,
                                                       master, read_topology, refusal)
from calder_testserver.topology import (TOPOLOGY_FAULTS, Member, SystemTopology,
                                        TopologyChange, topology_part)

MEMBERS = [Member("a", port=30001, site=1, volume=1, master=True, load=0.5),
           Member("b", port=30002, site=1, volume=2, service=1, standby=True),
           Member("c", host="::1", port=30003, site=200, volume=0xFFFFFE, site_type=2,
                  master=True)]


def read(members=MEMBERS, own="b", fault=None):
    part = topology_part(members, own, fault)
    assert part.kind == 15 and part.argument_count == len(part_lines(part))
    return read_topology(part.argument_count, part.data)


def part_lines(part):
    """The line starts, walked by the option counts and string lengths."""
    starts, at = [], 0
    for _ in range(part.argument_count):
        starts.append(at)
        count, = struct.unpack_from("<h", part.data, at)
        at += 2
        for _ in range(count):
            type_code = part.data[at + 1]
            at += 2 + {3: 4, 7: 8, 28: 1}.get(type_code, 0)
            if type_code == 29:
                at += 2 + struct.unpack_from("<h", part.data, at)[0]
    assert at == len(part.data)
    return starts


def test_every_member_is_a_line_and_the_own_one_is_marked():
    assert read() == [
        Record(0x01000001, 1, b"127.0.0.1", 30001, master=True, host_number=0.5),
        Record(0x01000002, 1, b"127.0.0.1", 30002, standby=True, service=1, own=True),
        # an id above 2**31 travels as a negative INT and reads back unsigned
        Record(0xC8FFFFFE, 2, b"[::1]", 30003, master=True)]
    assert refusal(read(), 30002) is None
    assert host_and_port(read()[2]) == ("::1", 30003)
    assert master(read()) == 0x01000001


@pytest.mark.parametrize("fault, connect_port, reason, master_id, duplicates", [
    ("unparsable-host", 30002, "INVALID TOPOLOGY HOST OR PORT", 0x01000001, []),
    ("bad-port", 30002, "INVALID TOPOLOGY HOST OR PORT", 0x01000001, []),
    ("duplicate-ids", 30002, None, 0x01000001, [0x01000001]),
    ("no-master", 30002, None, None, []),
    ("no-own", 30002, "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY", 0x01000001, []),
    ("own-port", 30002, "PORT FORWARDING", 0x01000001, []),
])
def test_topology_faults(fault, connect_port, reason, master_id, duplicates):
    records = read(fault=fault)
    assert (refusal(records, connect_port), master(records), duplicate_ids(records)) == (
        reason, master_id, duplicates)
    assert refusal(read(), connect_port) is None  # the same system without the fault


def test_every_fault_is_tested_and_a_single_member_can_carry_each():
    assert set(TOPOLOGY_FAULTS) == {"unparsable-host", "bad-port", "duplicate-ids",
                                    "no-master", "no-own", "own-port"}
    alone = [Member("a", port=30001, master=True)]
    assert len(read(alone, "a", "duplicate-ids")) == 2
    assert duplicate_ids(read(alone, "a", "duplicate-ids")) == [0x01000001]
    assert refusal(read(alone, "a", "unparsable-host"), 30001) is not None
    with pytest.raises(ValueError, match="unknown topology fault"):
        topology_part(alone, "a", "no-such")


@pytest.mark.parametrize("change, fault, names, masters", [
    (None, None, ["a", "b", "c"], ["a", "c"]),
    (TopologyChange(masters=("b",)), None, ["a", "b", "c"], ["b"]),
    (TopologyChange(masters=("a", "b")), None, ["a", "b", "c"], ["a", "b"]),
    (TopologyChange(without=("a",)), None, ["b", "c"], ["c"]),
    (TopologyChange(masters=("c",), without=("a",)), None, ["b", "c"], ["c"]),
    # the own line left out, and every line
    (TopologyChange(without=("b",)), None, ["a", "c"], ["a", "c"]),
    (TopologyChange(without=("a", "b", "c")), None, [], []),
    # the member's fault stays in a changed part
    (TopologyChange(without=("c",)), "no-master", ["a", "b"], []),
    # a member moved to another site keeps its line
    (TopologyChange(sites=(("b", 2),)), None, ["a", "b", "c"], ["a", "c"]),
])
def test_a_changed_topology_sent_by_b(change, fault, names, masters):
    part = SystemTopology(tuple(MEMBERS), "b", fault).part(change)
    records = read_topology(part.argument_count, part.data)
    name_of = {m.port: m.name for m in MEMBERS}
    assert [name_of[r.port] for r in records] == names
    assert [name_of[r.port] for r in records if r.master] == masters
    assert [name_of[r.port] for r in records if r.own] == (["b"] if "b" in names else [])
    moved = dict(change.sites) if change is not None else {}
    assert [r.site_volume_id >> 24 for r in records] == [
        moved.get(m.name, m.site) for m in MEMBERS if m.name in names]
    if change is None:
        assert part == topology_part(MEMBERS, "b", fault)


@pytest.mark.parametrize("change, message", [
    (TopologyChange(masters=("x",)), "no member x"),
    (TopologyChange(masters=("a",), without=("y", "z")), "no member y, z"),
    (TopologyChange(masters=("a",), without=("a",)), "each member once"),
    (TopologyChange(without=("b", "b")), "each member once"),
    (TopologyChange(sites=(("q", 2),)), "no member q"),
])
def test_a_change_names_each_member_of_the_system_once(change, message):
    with pytest.raises(ValueError, match=message):
        SystemTopology(tuple(MEMBERS), "b").check(change)


@pytest.mark.parametrize("data, expected", [
    # the site type before option 5 is lost: option 5 sets the pair
    (b"\x02\x00" b"\x0d\x03\x02\x00\x00\x00" b"\x05\x03\x07\x00\x00\x01",
     Record(0x01000007, 0)),
    # an unknown option is skipped by its type code; id 9 as a text
    (b"\x02\x00" b"\x09\x1d\x02\x00xy" b"\x02\x03\x35\x75\x00\x00", Record(port=30005)),
    # a value past the part's end reads as zero, a text as empty
    (b"\x02\x00" b"\x01\x1d\x02\x00ab" b"\x02\x03\x01", Record(host=b"ab")),
    (b"\x01\x00" b"\x01\x1d\x05\x00ab", Record()),
])
def test_the_client_model_reads_by_option_id(data, expected):
    assert read_topology(1, data) == [expected]


@pytest.mark.parametrize("argv, message", [
    (["--member", "a", "--member", "a"], "each name once"),
    (["--member", "a,mode=sleep"], "member mode"),
    (["--member", "a,colour=3"], "unknown key"),
    (["--member", "a,db=X=@b"], "no member b"),
    (["--member", "a,db=X=host"], "NAME or NAME=HOST:PORT"),
    (["--member", "a,volume=0xFFFFFF"], "volume"),
    (["--member", "a", "--host", "192.0.2.1"], "not a loopback address"),
    ([], "either --config or --member"),
])
def test_configuration_errors_are_usage_errors(argv, message, capsys, tmp_path):
    with pytest.raises(SystemExit) as stopped:
        system.main([*argv, "--ports-file", str(tmp_path / "ports")])
    assert stopped.value.code == 2
    assert message in capsys.readouterr().err


@pytest.mark.parametrize("host, port, expected", [
    (b"[::1]:30015", 0, ("::1", 30015)),
    (b" db.example ", 30001, ("db.example", 30001)),
    (b"db.example:30002", 30001, ("db.example", 30002)),
    (b"::1", 30001, (":", 1)),  # without brackets the last colon starts the port
    (b"db.example:0", 30001, None),
    (b"db.example", 65536, None),
    (b"[::1", 30001, None),
    (b"", 30001, None),
])
def test_host_and_port_of_a_record(host, port, expected):
    assert host_and_port(Record(host=host, port=port)) == expected
