"""The test server's own small catalogue of procedures (README.md,
"Prepared statements and procedures"): their parameters, with names, modes
and declared types, and what a call does.

    procedure = find("REVERSE_BYTES")
    procedure.parameters -> (Parameter(13, IN, 5000, name="INPUT"), ...)
    effect = procedure.run(call, [b"\\x01\\x02"])      # the IN and IN OUT values
    effect.outputs -> [b"\\x02\\x01"]                  # the OUT and IN OUT values

| procedure | parameters | what it does |
|---|---|---|
| REVERSE_BYTES | IN INPUT VARBINARY(5000), OUT OUTPUT VARBINARY(5000) | OUTPUT is INPUT's bytes in reverse order |
| ADD_TO | IN AMOUNT BIGINT, IN OUT TOTAL BIGINT, OUT TEXT NVARCHAR(100) | TOTAL becomes TOTAL + AMOUNT, TEXT "a + t = s" |
| TWO_RESULTS | IN N INTEGER | two result sets: N rows of the column N (1 .. N), then one row of N and TEXT "N rows" |
| PRINT_LINES | IN TEXT NVARCHAR(5000) | prints each line of TEXT (the pieces between line feeds) |
| WAIT_FOR_CANCEL | IN SECONDS INTEGER | runs until it is cancelled, or SECONDS (at most 300) have passed |
| SYS.REPOSITORY_REST | IN REQUEST VARBINARY, OUT RESPONSE VARBINARY | the repository's framed reply to a framed request (repository/); --repository-fault closes the connection at a given call, cuts its reply, or sends a shortened frame |
| REPEAT_LOB | IN TEXT NCLOB, IN TIMES INTEGER, OUT TEXTS NCLOB, OUT BYTES BLOB | TEXTS is TEXT TIMES times over, BYTES its UTF-8 bytes (at most 16 MiB of text) |
| STREAM_COPY | IN SOURCE BRISCSTREAM, IN TARGET BRISCSTREAM, IN BATCH INTEGER, OUT ROWS INTEGER | the rows of the input stream SOURCE, BATCH a round, into the output stream TARGET, each row's bytes reversed; ROWS their number (stream_requests.py) |
| LOB_DIGEST | IN DATA BLOB, IN TEXT NCLOB | one result set of one row: BYTES and BYTES_SHA256 of DATA (its length, the SHA-256 of its bytes in hex), CODE_POINTS and TEXT_SHA256 of TEXT (its characters, the SHA-256 of its UTF-8) |

A NULL input gives NULL outputs (PRINT_LINES prints nothing). A procedure
whose result sets the catalogue describes up front (results) may be called
with its LOB inputs still open: its result sets are announced before it
runs.
"""

import hashlib
from dataclasses import dataclass, field

from . import repository, stream_requests
from .cancellation import Disconnected
from .protocol.parameter_metadata import IN, IN_OUT, OUT, Parameter
from .protocol.result_set_metadata import Column
from .repository import dispatch as repository_dispatch
from .protocol.column_values import VARBINARY
from .result_columns import DEFAULT_LENGTH, WireType, declared_type

LONGEST_WAIT = 300  # seconds a WAIT_FOR_CANCEL runs at most


@dataclass
class Effect:
    outputs: list = field(default_factory=list)  # per OUT and IN OUT parameter
    queries: list = field(default_factory=list)  # (SQL, parameters) per result set
    lines: list = field(default_factory=list)  # printed
    cut: int | None = None  # only so many bytes of the reply are sent, then closed
    exchange: object = None  # the rounds of its stream parameters (stream_requests.py)


@dataclass(frozen=True)
class Procedure:
    name: str
    parameters: tuple[Parameter, ...]
    run: object  # (call, input values) -> Effect; call.wait(seconds) for the cancel
    with_results: bool = False
    # per result set its columns as (name, declared type), when described up front
    results: tuple = ()

    @property
    def inputs(self) -> list[Parameter]:
        return [p for p in self.parameters if p.is_input]

    @property
    def outputs(self) -> list[Parameter]:
        return [p for p in self.parameters if p.is_output]

    def wire_type(self, parameter: Parameter) -> WireType:
        """The field type of the parameter's values: a value encrypted on
        the client is its cipher text in a VARBINARY field."""
        if parameter.encryption is not None:
            return WireType(VARBINARY, DEFAULT_LENGTH)
        return WireType(parameter.type_code, parameter.length, parameter.fraction)

    def described_results(self) -> list[list[Column]]:
        """The columns of each result set as results describes them."""
        described = []
        for columns in self.results:
            wires = [(name, declared_type(declared)) for name, declared in columns]
            described.append([Column(w.type_code, w.length, w.fraction, name=name, label=name)
                              for name, w in wires])
        return described


def _parameter(name: str, mode: int, declared: str) -> Parameter:
    wire = declared_type(declared)
    return Parameter(wire.type_code, mode, wire.length, wire.fraction, name=name)


def _reverse(call, values) -> Effect:
    (data,) = values
    return Effect([None if data is None else bytes(data)[::-1]])


def _add_to(call, values) -> Effect:
    amount, total = values
    if amount is None or total is None:
        return Effect([None, None])
    return Effect([total + amount, f"{amount} + {total} = {total + amount}"])


_COUNTED = ("WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < ?) "
            "SELECT N FROM C WHERE N <= ?")


def _two_results(call, values) -> Effect:
    (n,) = values
    return Effect(queries=[(_COUNTED, (n, n)),
                           ("SELECT ? AS N, ? AS TEXT", (n, None if n is None else f"{n} rows"))])


def _print_lines(call, values) -> Effect:
    (text,) = values
    return Effect(lines=[] if text is None else str(text).split("\n"))


def _wait_for_cancel(call, values) -> Effect:
    (seconds,) = values
    call.wait(min(max(seconds or 0, 0), LONGEST_WAIT))
    return Effect()


def _repository_rest(call, values) -> Effect:
    (request,) = values
    if request is None:
        return Effect([None])
    fault = repository.take_fault()
    if fault is not None and fault.kind == "close":
        raise Disconnected
    reply = repository_dispatch.answer(repository.shared_store(), bytes(request))
    if fault is not None and fault.kind == "short":
        # A whole value that holds less than its frame announces.
        return Effect([reply[:fault.cut]])
    return Effect([reply], cut=None if fault is None else fault.cut)


LONGEST_REPEAT = 16 << 20  # characters a REPEAT_LOB makes at most


def _repeat_lob(call, values) -> Effect:
    text, times = values
    if text is None or times is None:
        return Effect([None, None])
    if times < 0 or len(text) * times > LONGEST_REPEAT:
        raise ValueError(f"TIMES {times}: between 0 and {LONGEST_REPEAT} characters")
    texts = text * times
    return Effect([texts, texts.encode("utf-8", "surrogatepass")])


def _stream_copy(call, values) -> Effect:
    source, target, batch = values
    if source is None or target is None:
        raise ValueError("SOURCE and TARGET are streams, never NULL")
    return Effect(exchange=stream_requests.StreamExchange(
        stream_requests.copy_rounds(source, target, batch)))


_DIGEST_ROW = "SELECT ? AS BYTES, ? AS BYTES_SHA256, ? AS CODE_POINTS, ? AS TEXT_SHA256"
_DIGEST_COLUMNS = (("BYTES", "BIGINT"), ("BYTES_SHA256", "NVARCHAR(64)"),
                   ("CODE_POINTS", "BIGINT"), ("TEXT_SHA256", "NVARCHAR(64)"))


def _lob_digest(call, values) -> Effect:
    data, text = values
    encoded = None if text is None else text.encode("utf-8", "surrogatepass")
    row = [None if v is None else f(v) for v, f in (
        (data, len), (data, lambda b: hashlib.sha256(b).hexdigest()),
        (text, len), (encoded, lambda b: hashlib.sha256(b).hexdigest()))]
    return Effect(queries=[(_DIGEST_ROW, tuple(row))])


def _stream(name: str) -> Parameter:
    return Parameter(stream_requests.BRISCSTREAM, IN, name=name)


REPOSITORY_MESSAGE = "VARBINARY(2147483647)"  # a framed message of any length

CATALOGUE = {p.name: p for p in (
    Procedure("REVERSE_BYTES", (_parameter("INPUT", IN, "VARBINARY(5000)"),
                                _parameter("OUTPUT", OUT, "VARBINARY(5000)")), _reverse),
    Procedure("ADD_TO", (_parameter("AMOUNT", IN, "BIGINT"), _parameter("TOTAL", IN_OUT, "BIGINT"),
                         _parameter("TEXT", OUT, "NVARCHAR(100)")), _add_to),
    Procedure("TWO_RESULTS", (_parameter("N", IN, "INTEGER"),), _two_results, with_results=True),
    Procedure("PRINT_LINES", (_parameter("TEXT", IN, "NVARCHAR(5000)"),), _print_lines),
    Procedure("WAIT_FOR_CANCEL", (_parameter("SECONDS", IN, "INTEGER"),), _wait_for_cancel),
    Procedure("SYS.REPOSITORY_REST", (_parameter("REQUEST", IN, REPOSITORY_MESSAGE),
                                      _parameter("RESPONSE", OUT, REPOSITORY_MESSAGE)),
              _repository_rest),
    Procedure("REPEAT_LOB", (_parameter("TEXT", IN, "NCLOB"), _parameter("TIMES", IN, "INTEGER"),
                             _parameter("TEXTS", OUT, "NCLOB"), _parameter("BYTES", OUT, "BLOB")),
              _repeat_lob),
    Procedure("STREAM_COPY", (_stream("SOURCE"), _stream("TARGET"),
                              _parameter("BATCH", IN, "INTEGER"),
                              _parameter("ROWS", OUT, "INTEGER")), _stream_copy),
    Procedure("LOB_DIGEST", (_parameter("DATA", IN, "BLOB"), _parameter("TEXT", IN, "NCLOB")),
              _lob_digest, with_results=True, results=(_DIGEST_COLUMNS,)),
)}


def find(name: str) -> Procedure | None:
    """The procedure of that name (any case), None when the catalogue has none."""
    return CATALOGUE.get(name.upper())
