"""The commands and switches with which a test steers what the session does
around its requests (README.md, "Transactions, SQL and session state"):
what the next request gets (ARM), session variables the server reports
(VARIABLE, --session-variable), what the session holds (STATE, ROWS) and the
faults of a given request (--request-fault).

    parse_command("ARM FLAGS COMMITTED ISOLATION=3")
        -> SessionCommand("ARM", arm=Armed(flags=[(1, True), (2, 3)]))
    parse_command("ARM TOPOLOGY MASTER=b WITHOUT=a")
        -> SessionCommand("ARM", arm=Armed(topology=TopologyChange(("b",), ("a",))))
    parse_command("ARM RESULT ROW-PAST 3")
        -> SessionCommand("ARM", arm=Armed(result=ResultFault("row-past", (3,))))
    parse_request_fault("cut:20@3") -> (3, RequestFault("cut", 20))
    parse_fetch_fault("row-past:3@2") -> (2, ResultFault("row-past", (3,)))

CommandError (commands.py) for a text that breaks these rules.
"""

from dataclasses import dataclass, field

from .commands import CommandError
from .protocol import ErrorEntry, ErrorLevel, TransactionFlag
from .result_faults import FETCH_SHAPES, ResultFault, parse_result_fault, result_fault
from .topology import TopologyChange

COMMANDS = ("ARM", "VARIABLE", "STATE", "ROWS")
REQUEST_FAULTS = ("drop", "cut", "stall", "close", "stop", "skip", "twice")
# the faults that take a byte count (KIND m, KIND:M)
COUNTED_FAULTS = ("cut", "stop")

# flag names of ARM FLAGS; ISOLATION takes a number, the others 0 or 1 (default 1)
FLAG_NAMES = {
    "ROLLED-BACK": TransactionFlag.ROLLED_BACK,
    "COMMITTED": TransactionFlag.COMMITTED,
    "ISOLATION": TransactionFlag.NEW_ISOLATION_LEVEL,
    "DDL": TransactionFlag.DDL_COMMIT_MODE,
    "WRITE-STARTED": TransactionFlag.WRITE_TRANSACTION_STARTED,
    "NO-WRITE-STARTED": TransactionFlag.NO_WRITE_TRANSACTION_STARTED,
    "SESSION-CLOSING": TransactionFlag.SESSION_CLOSING,
}


@dataclass(frozen=True)
class RequestFault:
    """drop: the reply is sent, then the connection closed; cut: only the
    first `cut` bytes of the reply, then closed; stop: only the first `cut`
    bytes of the reply, then nothing more, the connection held open (a
    server that stops in the middle of a reply); stall: no reply, the
    connection held open; skip: no reply, packets of function code 17
    instead, one every `interval_ms` milliseconds (None: SKIP_INTERVAL
    seconds; 0: one right after the other), the connection held open;
    twice: the reply is sent twice, one copy right after the other (the
    second answers no request); close: no reply, the connection closed."""
    kind: str
    cut: int = 0
    interval_ms: int | None = None


# seconds between the packets of function code 17 of a skip fault
SKIP_INTERVAL = 0.2


@dataclass
class Armed:
    """What the next request of the session gets. flags: the TRANSACTION
    FLAGS options (id, value) in order that replace the reply's own, [] for
    a reply without the part, None to leave the reply's own. topology: the
    change of the system's topology the reply carries. result: how the
    results of its reply are broken (result_faults.py)."""
    flags: list | None = None
    error: ErrorEntry | None = None
    fault: RequestFault | None = None
    topology: TopologyChange | None = None
    result: ResultFault | None = None

    def after(self, previous: "Armed") -> "Armed":
        """What is armed once this ARM is answered, previous what was armed
        before it. The topology is armed beside the rest: ARM TOPOLOGY
        replaces only an armed topology and keeps armed flags and an armed
        result fault (an armed error or fault was the ARM's own), any other
        ARM replaces the rest and keeps an armed topology."""
        if self.topology is not None:
            return Armed(flags=previous.flags, topology=self.topology, result=previous.result)
        return Armed(self.flags, self.error, self.fault, previous.topology, self.result)


@dataclass
class SessionCommand:
    kind: str  # one of COMMANDS
    arm: Armed = field(default_factory=Armed)
    variables: list = field(default_factory=list)  # (name, value or None) as bytes
    query: str = ""


def _number(word: str, what: str) -> int:
    try:
        return int(word, 0)
    except ValueError:
        raise CommandError(f"{what}: {word!r} is not a number") from None


def parse_flags(words: list[str]) -> list:
    """NONE, or flag names (or ids) each with an optional =VALUE."""
    if [w.upper() for w in words] == ["NONE"]:
        return []
    if not words:
        raise CommandError("ARM FLAGS needs NONE or at least one flag")
    flags = []
    for word in words:
        name, has_value, value = word.partition("=")
        flag = FLAG_NAMES.get(name.upper())
        if flag is None:
            flag = _number(name, "ARM FLAGS")
            if not 0 <= flag <= 255:
                raise CommandError(f"ARM FLAGS: option id {flag} is not a byte")
        if flag == TransactionFlag.NEW_ISOLATION_LEVEL:
            if not has_value:
                raise CommandError("ARM FLAGS: ISOLATION needs =LEVEL")
            flags.append((flag, _number(value, "ISOLATION")))
        else:
            number = _number(value, name) if has_value else 1
            if number not in (0, 1):
                raise CommandError(f"ARM FLAGS: {name} takes 0 or 1")
            flags.append((flag, bool(number)))
    return flags


def parse_topology_change(words: list[str]) -> TopologyChange:
    """MASTER=NAME, WITHOUT=NAME and SITE=NAME:ID (a site id 0-254), each
    any number of times, at least one word; whether the names are members
    is the session's to check."""
    usage = "MASTER=NAME, WITHOUT=NAME or SITE=NAME:ID"
    if not words:
        raise CommandError(f"ARM TOPOLOGY needs {usage}")
    named = {"MASTER": [], "WITHOUT": [], "SITE": []}
    for word in words:
        key, _, name = word.partition("=")
        key = key.upper()
        if key == "SITE":
            member, _, site = name.partition(":")
            if not member or not site.isdigit() or int(site) > 254:
                raise CommandError(f"ARM TOPOLOGY: {word!r} is not SITE=NAME:ID (ID 0-254)")
            named[key].append((member, int(site)))
            continue
        if key not in named or not name:
            raise CommandError(f"ARM TOPOLOGY: {word!r} is not {usage}")
        named[key].append(name)
    return TopologyChange(tuple(named["MASTER"]), tuple(named["WITHOUT"]), tuple(named["SITE"]))


def _parse_arm(words: list[str]) -> Armed:
    if not words:
        raise CommandError("ARM needs FLAGS, ERROR, TOPOLOGY, RESULT, DROP, CUT, STOP, STALL, "
                           "SKIP, TWICE or CLOSE")
    what, rest = words[0].upper(), words[1:]
    if what == "FLAGS":
        return Armed(flags=parse_flags(rest))
    if what == "RESULT":
        return Armed(result=parse_result_fault(rest))
    if what == "TOPOLOGY":
        return Armed(topology=parse_topology_change(rest))
    if what == "ERROR":
        if not rest:
            raise CommandError("ARM ERROR needs a code")
        code, level, text = _number(rest[0], "ARM ERROR"), ErrorLevel.ERROR, "armed error"
        at = 1
        if at < len(rest) and rest[at].upper() == "LEVEL":
            if at + 1 >= len(rest):
                raise CommandError("ARM ERROR LEVEL needs a number")
            level = _number(rest[at + 1], "LEVEL")
            if not -128 <= level <= 127:
                raise CommandError("ARM ERROR LEVEL is a signed byte")
            at += 2
        if at < len(rest):
            if rest[at].upper() != "TEXT" or at + 1 >= len(rest):
                raise CommandError("ARM ERROR: LEVEL n and TEXT words... may follow the code")
            text = " ".join(rest[at + 1:])
        return Armed(error=ErrorEntry(code, text, level))
    kind = what.lower()
    if kind in REQUEST_FAULTS and kind not in COUNTED_FAULTS and not rest:
        return Armed(fault=RequestFault(kind))
    if kind in COUNTED_FAULTS and len(rest) == 1:
        return Armed(fault=RequestFault(kind, _cut(rest[0])))
    if kind == "skip" and len(rest) == 1:
        return Armed(fault=RequestFault(kind, interval_ms=_cut(rest[0], "SKIP")))
    raise CommandError(f"ARM {' '.join(words)!r}: FLAGS ..., ERROR code ..., TOPOLOGY ..., "
                       "RESULT ..., DROP, CUT m, STOP m, STALL, SKIP [ms], TWICE or CLOSE")


def _cut(word: str, what: str = "CUT") -> int:
    cut = _number(word, what)
    if cut < 0:
        raise CommandError(f"{what} takes a count of 0 or more")
    return cut


def parse_variable(word: str) -> tuple[bytes, bytes | None]:
    """NAME=VALUE sets (an empty VALUE is the empty text), NAME alone unsets."""
    name, has_value, value = word.partition("=")
    if not name:
        raise CommandError(f"session variable {word!r} has no name")
    return name.encode("utf-8"), value.encode("utf-8") if has_value else None


def parse_command(text: str) -> SessionCommand | None:
    """The session command of the text, None when its first word names none."""
    words = text.split()
    if not words or words[0].upper() not in COMMANDS:
        return None
    head = words[0].upper()
    if head == "ARM":
        return SessionCommand(head, arm=_parse_arm(words[1:]))
    if head == "VARIABLE":
        if len(words) < 2:
            raise CommandError("VARIABLE needs NAME=VALUE or NAME")
        return SessionCommand(head, variables=[parse_variable(w) for w in words[1:]])
    if head == "ROWS":
        query = text.strip()[len(words[0]):].strip()
        if not query.split() or query.split()[0].upper() not in ("SELECT", "WITH"):
            raise CommandError("ROWS needs a SELECT query")
        return SessionCommand(head, query=query)
    if len(words) > 1:
        raise CommandError("STATE takes nothing after it")
    return SessionCommand(head)


def parse_request_fault(text: str) -> tuple[int, RequestFault]:
    """KIND[:M]@N: the fault of the session's N-th request (from 1, logon
    requests not counted); M the byte count of cut and stop."""
    head, at, number = text.rpartition("@")
    if not at:
        raise ValueError(f"request fault {text!r}: KIND[:M]@N")
    kind, _, cut = head.partition(":")
    if kind not in REQUEST_FAULTS:
        raise ValueError(f"request fault {kind!r}: one of {', '.join(REQUEST_FAULTS)}")
    if (kind in COUNTED_FAULTS) != bool(cut):
        raise ValueError(f"request fault {text!r}: cut and stop, and only they, take :M")
    n = int(number, 0)
    if n < 1:
        raise ValueError(f"request fault {text!r}: requests count from 1")
    try:
        return n, RequestFault(kind, _cut(cut) if cut else 0)
    except CommandError as error:
        raise ValueError(str(error)) from None


def parse_fetch_fault(text: str) -> tuple[int, RequestFault | ResultFault]:
    """KIND[:M]@N: the fault of the session's N-th FETCH request (from 1);
    KIND a request fault, or a result fault a FETCH reply can have with its
    one value (row-past:3)."""
    head, at, number = text.rpartition("@")
    kind, _, value = head.partition(":")
    if at and kind in FETCH_SHAPES:
        n = int(number, 0)
        if n < 1:
            raise ValueError(f"fetch fault {text!r}: FETCH requests count from 1")
        return n, result_fault(kind, [value] if value else [])
    return parse_request_fault(text)
