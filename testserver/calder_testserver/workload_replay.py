"""The WORKLOAD REPLAY CONTEXT parts of the test server's replies
(docs/wire-protocol.md, "Workload replay context"), sent with
`--workload-replay`: the figures of a statement or FETCH request, and the
hash of each result's rows.

    with_replay_context(parts, fetch=False, figures=ServerFigures(...)) -> parts

A statement reply gets, right after each RESULTSETID part, a part of one
line holding option 1 (the hash of the rows of the RESULTSET part that
follows), and as its last part one line of the options 4 to 16. A FETCH
reply gets one part as its last: option 1, the hash of its rows, then 4 to
16. The hash is the lower-case hexadecimal SHA-256 of the RESULTSET part's
data; CPU time (4), memory used (6) and execution time (12) are the
request's, the request status (16) is 0 and the other figures are 0.
"""

import hashlib

from .protocol import Option, Part, PartKind, TypeCode, multiline_options_part

RESULT_HASH, CPU_TIME, MEMORY_USED, EXECUTION_TIME, REQUEST_STATUS = 1, 4, 6, 12, 16
FIGURES = range(CPU_TIME, REQUEST_STATUS + 1)


def _hash(rows: Part) -> Option:
    return Option(RESULT_HASH, TypeCode.STRING, hashlib.sha256(rows.data).hexdigest().encode())


def _figures(figures) -> list[Option]:
    values = {CPU_TIME: figures.cpu_time, MEMORY_USED: figures.memory_usage,
              EXECUTION_TIME: figures.processing_time}
    return [Option(i, TypeCode.BIGINT, values.get(i, 0)) for i in FIGURES]


def _context(options: list[Option]) -> Part:
    return multiline_options_part(PartKind.WORKLOAD_REPLAY_CONTEXT, [options])


def with_replay_context(parts: list[Part], fetch: bool, figures) -> list[Part]:
    """The parts of a statement or FETCH reply with their replay contexts."""
    if fetch:
        rows = next((p for p in parts if p.kind == PartKind.RESULTSET), None)
        lead = [] if rows is None else [_hash(rows)]
        return [*parts, _context(lead + _figures(figures))]
    placed = []
    for index, part in enumerate(parts):
        placed.append(part)
        if part.kind == PartKind.RESULTSETID:
            rows = next((p for p in parts[index + 1:] if p.kind == PartKind.RESULTSET), None)
            if rows is not None:
                placed.append(_context([_hash(rows)]))
    return [*placed, _context(_figures(figures))]
