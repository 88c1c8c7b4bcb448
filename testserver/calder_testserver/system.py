"""Several test servers on loopback that form one system (README.md, "A
system of several servers").

    python3 -m calder_testserver.system --ports-file DIR/ports.json
        (--config SYSTEM.json | --member NAME[,KEY=VALUE...] ...)
        [--topology-fault KIND] [the logon and server switches of serve]

One process listens once for every member, so that every member knows the
ports of all before the first connection. Each member's CONNECT reply
carries the TOPOLOGY INFORMATION part of the whole system, with its own line
marked; its DBCONNECTINFO replies name where each of its databases lives.
A member's mode makes it serve, be down (its port closed), refuse (accept
and close at once), answer the logon with an ERROR reply, or stall (accept
and never answer). The ports file is a JSON object from member name to port,
written once every member listens; SIGTERM, SIGINT, the lifetime or (with
--exit-on-stdin-eof) the end of standard input stop them all.
"""

import argparse
import copy
import dataclasses
import json
import os
import sqlite3
import sys
import threading

from . import db_connect_info, logon, partitioning
from .serve import Session, logon_arguments, request_faults, server_arguments, session_state
from .serving import DEFAULT_LIFETIME, EventLog, Lifetime, listen, serve_connections
from .topology import TOPOLOGY_FAULTS, Member, SystemTopology

MODES = ("serve", "down", "refuse", "error", "stall")
# the fields a configuration gives; host and port come from the listener
_MEMBER_FIELDS = tuple(f.name for f in dataclasses.fields(Member)
                       if f.name not in ("name", "host", "port"))


@dataclasses.dataclass
class MemberSetup:
    member: Member
    mode: str = "serve"
    databases: tuple = ()  # NAME, NAME=HOST:PORT or NAME=@MEMBER
    topology_fault: str | None = None
    request_faults: tuple = ()  # KIND[:M]@N of this member's sessions


def member_setup(entry: dict) -> MemberSetup:
    """One member of the configuration: its topology fields, mode, databases
    and topology fault."""
    entry = dict(entry)
    mode = entry.pop("mode", "serve")
    if mode not in MODES:
        raise ValueError(f"member mode {mode!r}: one of {', '.join(MODES)}")
    databases = tuple(entry.pop("databases", ()))
    faults = tuple(entry.pop("request_faults", ()))
    request_faults(list(faults))  # each parses, one a request
    fault = entry.pop("topology_fault", None)
    if fault is not None and fault not in TOPOLOGY_FAULTS:
        raise ValueError(f"topology fault {fault!r}: one of {', '.join(TOPOLOGY_FAULTS)}")
    name = entry.pop("name", None)
    if not name:
        raise ValueError("every member needs a name")
    unknown = set(entry) - set(_MEMBER_FIELDS)
    if unknown:
        raise ValueError(f"member {name}: unknown fields {', '.join(sorted(unknown))}")
    member = Member(name, **entry)
    if not 0 <= member.site <= 254 or not 0 <= member.volume < 0xFFFFFF:
        raise ValueError(f"member {name}: site 0..254 and volume 0..{0xFFFFFE}")
    return MemberSetup(member, mode, databases, fault, faults)


def parse_member_switch(text: str) -> dict:
    """NAME[,KEY=VALUE...]: master and standby alone mean true; db=VALUE adds
    a database, request_fault=VALUE a request fault."""
    name, *pairs = text.split(",")
    entry = {"name": name, "databases": [], "request_faults": []}
    for pair in pairs:
        key, has_value, value = pair.partition("=")
        if key == "db":
            entry["databases"].append(value)
        elif key == "request_fault":
            entry["request_faults"].append(value)
        elif key in ("mode", "topology_fault"):
            entry[key] = value
        elif key in ("master", "standby"):
            entry[key] = not has_value or value.lower() in ("1", "true", "yes")
        elif key == "load":
            entry[key] = float(value)
        elif key in _MEMBER_FIELDS:
            entry[key] = int(value, 0)
        else:
            raise ValueError(f"--member {text!r}: unknown key {key!r}")
    return entry


def configuration(args: argparse.Namespace) -> list[MemberSetup]:
    if args.config:
        with open(args.config, encoding="utf-8") as source:
            entries = json.load(source)["members"]
    else:
        entries = [parse_member_switch(m) for m in args.member]
    setups = [member_setup(e) for e in entries]
    names = [s.member.name for s in setups]
    if not setups or len(set(names)) != len(names):
        raise ValueError(f"members {names}: at least one, each name once")
    for setup in setups:  # every database parses, every member it names exists
        for text in setup.databases:
            resolved_database(text, dict.fromkeys(names, 1), "127.0.0.1")
    return setups


def partitioned_tables(args: argparse.Namespace, setups: list[MemberSetup]) -> tuple:
    """The partitioned tables of --partitioned-table and of the
    configuration's "tables"; ValueError for a bad one."""
    texts = list(args.partitioned_table)
    if args.config:
        with open(args.config, encoding="utf-8") as source:
            texts += json.load(source).get("tables", [])
    ids = {s.member.name: s.member.site_volume_id for s in setups}
    tables = tuple(partitioning.parse_table(t, ids) for t in texts)
    names = [t.name for t in tables]
    if len(set(names)) != len(names):
        raise ValueError(f"partitioned tables {names}: each table once")
    return tables


def resolved_database(text: str, ports: dict[str, int], host: str) -> db_connect_info.Database:
    """NAME=@MEMBER becomes NAME=HOST:PORT of that member."""
    name, _, where = text.partition("=")
    if where.startswith("@"):
        if where[1:] not in ports:
            raise ValueError(f"database {text!r}: no member {where[1:]}")
        text = f"{name}={host}:{ports[where[1:]]}"
    return db_connect_info.parse_database(text)


def write_ports(path: str, ports: dict[str, int]) -> None:
    """Written beside and renamed, so that a reader never sees a part of it."""
    partial = f"{path}.{os.getpid()}.partial"
    with open(partial, "w", encoding="ascii") as out:
        json.dump(ports, out)
    os.replace(partial, path)


def _member_log(log: EventLog, name: str):
    return lambda event, **fields: log(event, member=name, **fields)


def _refuse(sock, number, stopped, log) -> None:
    log("refuse", connection=number)


def _stall(sock, number, stopped, log) -> None:
    """Reads and drops what the client sends, answers nothing."""
    log("stall", connection=number)
    sock.settimeout(0.1)
    while not stopped.is_set():
        try:
            if not sock.recv(65536):
                return
        except TimeoutError:
            continue


def run(args: argparse.Namespace, setups: list[MemberSetup], settings: logon.LogonSettings,
        received: logon.ReceivedFile, log: EventLog) -> int:
    with Lifetime(args) as life:
        listeners = {s.member.name: listen(args.host) for s in setups}
        ports = {name: sock.getsockname()[1] for name, sock in listeners.items()}
        members = [dataclasses.replace(s.member, host=args.host, port=ports[s.member.name])
                   for s in setups]
        for setup in setups:
            name = setup.member.name
            if setup.mode == "down":
                listeners.pop(name).close()  # the port is known, and closed
                continue
            member_log = _member_log(log, name)
            handle = _member_handler(args, setup, members, ports, (settings, received), life)
            threading.Thread(target=serve_connections, daemon=True, args=(
                listeners[name], life,
                lambda sock, number, handle=handle, member_log=member_log:
                handle(sock, number, member_log), member_log)).start()
        write_ports(args.ports_file, ports)
        log("system", ports=ports)
        life.wait()
    log("exit")
    return 0


def _member_handler(args, setup: MemberSetup, members, ports, logon_setup, life):
    """handle(sock, number, log) for one member's connections; logon_setup:
    the logon settings all share, and the received file."""
    settings, received = logon_setup
    if setup.mode == "refuse":
        return lambda sock, number, log: _refuse(sock, number, life.stopped, log)
    if setup.mode == "stall":
        return lambda sock, number, log: _stall(sock, number, life.stopped, log)
    member_args = copy.copy(args)
    member_args.databases = [resolved_database(d, ports, args.host) for d in setup.databases]
    # the member's own request faults replace those of the switch for the same request
    member_args.request_faults = {**request_faults(args.request_fault),
                                  **request_faults(list(setup.request_faults))}
    fault = setup.topology_fault or args.topology_fault
    member_settings = dataclasses.replace(
        settings, topology=SystemTopology(tuple(members), setup.member.name, fault,
                                           args.tables),
        faults=({**settings.faults, logon.parse_fault("error")[0]: "error"}
                if setup.mode == "error" else settings.faults))
    return lambda sock, number, log: Session(
        sock, number, member_args, life.stopped, log, (member_settings, received)).run()


def main(argv: list[str] | None = None) -> int:
    parser = logon_arguments(server_arguments(argparse.ArgumentParser(
        prog="python3 -m calder_testserver.system", description=__doc__.splitlines()[0])))
    group = parser.add_argument_group("system")
    group.add_argument("--config", help="JSON object whose \"members\" list the servers")
    group.add_argument("--member", action="append", default=[],
                       metavar="NAME[,KEY=VALUE...]", help="a server (instead of --config)")
    group.add_argument("--ports-file", required=True,
                       help="JSON object from member name to port, written once all listen")
    group.add_argument("--topology-fault", choices=tuple(TOPOLOGY_FAULTS),
                       help="break the topology of every member that names no fault itself")
    group.add_argument("--host", default="127.0.0.1", help="loopback address of all members")
    group.add_argument("--partitioned-table", action="append", default=[],
                       metavar="TABLE:hash:COLUMN:M1,M2,...|TABLE:range:COLUMN:M=LOW..HIGH,...",
                       help="a table whose rows the members hold by its key column")
    group.add_argument("--lifetime", type=float, default=DEFAULT_LIFETIME,
                       help="seconds after which the process exits by itself")
    group.add_argument("--exit-on-stdin-eof", action="store_true",
                       help="also exit when standard input ends")
    group.add_argument("--log", help="append one JSON event a line, with its member's name")
    args = parser.parse_args(argv)
    if bool(args.config) == bool(args.member):
        parser.error("either --config or --member")
    try:
        setups = configuration(args)
        args.tables = partitioned_tables(args, setups)
        settings = logon.LogonSettings.from_arguments(args)
        received = logon.ReceivedFile(args.received_file)
        listen(args.host).close()  # a host that is not loopback is a usage error
    except (ValueError, KeyError, TypeError, OSError, sqlite3.Error) as error:
        parser.error(str(error))
    # one database for all members: a row one member's session commits, all see
    with session_state(args, parser):
        return run(args, setups, settings, received, EventLog(args.log))


if __name__ == "__main__":
    sys.exit(main())
