"""The TOPOLOGY INFORMATION part (kind 15) a member of a test system sends
in its CONNECT reply: one line a server of the system, each a list of
options (README.md, "A system of several servers").

    option 1  Host          STRING  the host, as the client connects to it
                                    (an IPv6 address in brackets)
    option 2  Port          INT     the port
    option 4  HostNumber    DOUBLE  the member's load
    option 5  SiteVolumeId  INT     site id << 24 | volume id
    option 6  Master        BOOLEAN the system's master
    option 7  Own           BOOLEAN the line of the server that sends the part
    option 8  Service       INT     service type (3 the index service)
    option 10 Standby       BOOLEAN a standby server
    option 13 SiteType      INT     0 none, 1 primary, 2 secondary, 3 tertiary

Option 5 comes before option 13 in every line, since a client that reads
option 5 starts the site type afresh. A topology fault breaks the part for
the client's validation tests (TOPOLOGY_FAULTS). A TopologyChange (ARM
TOPOLOGY) moves the master flags, moves members to other sites or leaves
lines out of one later part:

    system = SystemTopology(members, own="b")
    system.part()                                              # as connected
    system.part(TopologyChange(masters=("b",), without=("a",)))  # one reply's
    system.part(TopologyChange(sites=(("b", 2),)))             # b on site 2
"""

from dataclasses import dataclass, replace

from .protocol import Option, Part, PartKind, TypeCode, multiline_options_part
from .protocol.vocabulary import ServiceType, TopologyOption as T

UNPARSABLE_HOST = "[::1"  # an opening bracket without its closing one
BAD_PORT = 70000
TOPOLOGY_FAULTS = {
    "unparsable-host": "a line's host does not parse as HOST[:PORT]",
    "bad-port": f"a line's port is {BAD_PORT}, outside 1-65535",
    "duplicate-ids": "the second line takes the site/volume id of the first",
    "no-master": "no line has the master flag",
    "no-own": "no line has the own flag",
    "own-port": "the own line names a port one above the one the client used",
}


@dataclass(frozen=True)
class Member:
    """One server of the system as its topology line describes it."""
    name: str
    host: str = "127.0.0.1"
    port: int = 0
    site: int = 1  # site id, 0..254
    volume: int = 1  # volume id, 0..0xFFFFFE
    site_type: int = 1
    master: bool = False
    standby: bool = False
    service: int = ServiceType.INDEX
    load: float = 1.0

    @property
    def site_volume_id(self) -> int:
        return self.site << 24 | self.volume


def bracketed(host: str) -> str:
    """An IPv6 address in brackets: a client reads the text after a host's
    last colon as a port."""
    return f"[{host}]" if ":" in host and not host.startswith("[") else host


def _signed32(value: int) -> int:
    """An unsigned 32-bit id as the INT option holds it."""
    return value - (1 << 32) if value >= 1 << 31 else value


def topology_lines(members: list[Member], own: str, fault: str | None = None
                   ) -> list[list[Option]]:
    """The lines the member named own sends; fault one of TOPOLOGY_FAULTS."""
    if fault is not None and fault not in TOPOLOGY_FAULTS:
        raise ValueError(f"unknown topology fault {fault!r}; one of "
                         f"{', '.join(TOPOLOGY_FAULTS)}")
    # no own index: the own line was left out (TopologyChange.without)
    own_index = next((i for i, m in enumerate(members) if m.name == own), None)
    # the fault of a single line goes to a line of another server where there is one
    victim = next((i for i in range(len(members)) if i != own_index), own_index)
    lines = []
    for index, member in enumerate(members):
        host, port = bracketed(member.host).encode("utf-8"), member.port
        site_volume_id = member.site_volume_id
        if index == victim and fault == "unparsable-host":
            host = UNPARSABLE_HOST.encode("ascii")
        if index == victim and fault == "bad-port":
            port = BAD_PORT
        if index == own_index and fault == "own-port":
            port += 1
        if fault == "duplicate-ids" and index == 1:
            site_volume_id = members[index - 1].site_volume_id
        line = [Option(T.Host, TypeCode.STRING, host), Option(T.Port, TypeCode.INT, port),
                Option(T.HostNumber, TypeCode.DOUBLE, member.load),
                Option(T.SiteVolumeId, TypeCode.INT, _signed32(site_volume_id)),
                Option(T.SiteType, TypeCode.INT, member.site_type),
                Option(T.Service, TypeCode.INT, member.service),
                Option(T.Master, TypeCode.BOOLEAN, member.master and fault != "no-master"),
                Option(T.Standby, TypeCode.BOOLEAN, member.standby)]
        if index == own_index and fault != "no-own":
            line.append(Option(T.Own, TypeCode.BOOLEAN, True))
        lines.append(line)
    if fault == "duplicate-ids" and len(members) == 1 and own_index is not None:
        lines.append(list(lines[0][:-1]))  # the same server again, not as own
    return lines


def topology_part(members: list[Member], own: str, fault: str | None = None) -> Part:
    return multiline_options_part(PartKind.TOPOLOGY_INFORMATION,
                                  topology_lines(members, own, fault))


@dataclass(frozen=True)
class TopologyChange:
    """What one later reply's topology changes: the master flag on the
    members of masters only (none named: the flags as configured), the
    members of sites, (name, site id) pairs, on those sites, and the lines
    of the members of without left out (the own one included)."""
    masters: tuple[str, ...] = ()
    without: tuple[str, ...] = ()
    sites: tuple[tuple[str, int], ...] = ()


@dataclass(frozen=True)
class SystemTopology:
    """The topology one member of a system sends: the whole system, its own
    line marked, broken by its fault if it has one."""
    members: tuple[Member, ...]
    own: str
    fault: str | None = None
    tables: tuple = ()  # the PartitionedTables of the system (partitioning.py)

    def check(self, change: TopologyChange) -> None:
        """ValueError for a change that names a member the system lacks, or
        one member twice."""
        names = [*change.masters, *change.without, *(name for name, _ in change.sites)]
        unknown = [n for n in names if n not in {m.name for m in self.members}]
        if unknown:
            raise ValueError(f"no member {', '.join(unknown)} in the system")
        if len(set(names)) != len(names):
            raise ValueError("each member once")

    def part(self, change: TopologyChange | None = None) -> Part:
        members = list(self.members)
        if change is not None:
            if change.masters:
                members = [replace(m, master=m.name in change.masters) for m in members]
            moved = dict(change.sites)
            members = [replace(m, site=moved.get(m.name, m.site)) for m in members]
            members = [m for m in members if m.name not in change.without]
        return topology_part(members, self.own, self.fault)
