"""The SQL texts the test server reads itself, and the kind of every other
statement it hands to SQLite.

    statement("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE")
        -> Statement("isolation", level=3)
    statement('SET SCHEMA "A"";B"') -> Statement("schema", name='A";B')
    statement("INSERT INTO T VALUES (1)") -> Statement("write", function_code=2)
    statement("SELECT X FROM T") -> Statement("query", function_code=5, queries=(...,))
    statement("CALL RESULTS('SELECT 1', 'VALUES (2)')")
        -> Statement("query", function_code=9, queries=("SELECT 1", "VALUES (2)"))

Identifiers follow SQL: a regular identifier (a letter or underscore, then
letters, digits, underscores, "#" and "$") stands for its upper-case form;
a delimited identifier is enclosed in double quotes, a double quote inside
it written twice, and stands for exactly the characters between. Whatever
follows the one identifier of SET SCHEMA, blanks aside, makes the text an
error: a name with a quote or a semicolon in it is one name, never the start
of a second statement. SqlError is the only exception raised.

SQLite has no procedures; the procedure read here, RESULTS, returns one
result per argument. Its arguments are SQL string literals (in single
quotes, a single quote inside written twice), each the text of a query; a
call of any other procedure is not served here (the catalogue of
procedures.py is called before a text reaches this module).
"""

import re
from dataclasses import dataclass

# Server error codes of the SQL the test server answers (README.md)
SYNTAX_ERROR = 9101  # a text that is not a statement this server runs
LOCK_CONFLICT = 9102  # another session holds the lock
NOT_SERVED = 9103  # a procedure, column type or value the test server does not serve
INVALID_NAME = 9104  # an isolation level, on/off word or identifier it cannot take
NO_OPEN_CURSOR = 9105  # a FETCH of a result set id without an open cursor
# a value that a typed column cannot take (written_values.py), as the database names it
CONVERSION_FAILED = -10427
NUMERIC_OVERFLOW = -10811
SERVER_FAULT = 9199  # a fault of the test server itself, its traceback in the event log

ISOLATION_LEVELS = {"READ COMMITTED": 1, "REPEATABLE READ": 2, "SERIALIZABLE": 3}

# Function codes of the replies (the server's choice, docs/wire-protocol.md):
# DDL for DDL and the SET statements
DDL_FUNCTION_CODE = 1
WRITE_FUNCTION_CODES = {"INSERT": 2, "REPLACE": 2, "UPDATE": 3, "DELETE": 4}
DDL_KEYWORDS = ("CREATE", "DROP", "ALTER")
QUERY_KEYWORDS = ("SELECT", "WITH", "VALUES")
QUERY_FUNCTION_CODE = 5
PROCEDURE_RESULTS_FUNCTION_CODE = 9  # a procedure call that returns result sets
RESULTS_PROCEDURE = "RESULTS"
# the first words of a text the server takes for SQL (other texts are commands)
SQL_KEYWORDS = frozenset({"SET", "CALL", *WRITE_FUNCTION_CODES, *DDL_KEYWORDS,
                          *QUERY_KEYWORDS})

_REGULAR = re.compile(r"[A-Za-z_][A-Za-z0-9_#$]*")
_BLANKS = " \t\r\n"
_SET_SCHEMA = re.compile(r"[ \t\r\n]*SET[ \t\r\n]+SCHEMA(?=[ \t\r\n\"]|$)", re.IGNORECASE)
_CALL = re.compile(r"[ \t\r\n]*CALL[ \t\r\n]+([A-Za-z_][A-Za-z0-9_#$]*)[ \t\r\n]*\(",
                   re.IGNORECASE)


def sql_text_of(data: bytes) -> str:
    """The text of an SQL command: CESU-8 as the client writes it (a
    supplementary character as two three-byte surrogates), four-byte UTF-8
    taken too; UnicodeDecodeError for other bytes."""
    units = data.decode("utf-8", "surrogatepass")
    return units.encode("utf-16-be", "surrogatepass").decode("utf-16-be", "surrogatepass")


class SqlError(ValueError):
    """A statement the server answers with an ERROR reply of this code."""

    def __init__(self, code: int, text: str):
        super().__init__(text)
        self.code = code
        self.text = text


@dataclass(frozen=True)
class Statement:
    kind: str  # isolation, ddl-commit, schema, write, ddl, query
    level: int = 0  # isolation: 1-3
    on: bool = False  # ddl-commit
    name: str = ""  # schema
    function_code: int = 0  # write, ddl, query
    text: str = ""  # write, ddl: the text SQLite runs
    queries: tuple = ()  # query: the text of each result


def identifier(text: str) -> tuple[str, int]:
    """The identifier at the start of text (blanks before it skipped) and
    the offset just past it."""
    at = len(text) - len(text.lstrip(_BLANKS))
    if text.startswith('"', at):
        name, end = _quoted(text, at, "delimited identifier")
        if not name:
            raise SqlError(INVALID_NAME, "empty delimited identifier")
        return name, end
    match = _REGULAR.match(text, at)
    if not match:
        raise SqlError(SYNTAX_ERROR, f"identifier expected at offset {at}")
    return match.group().upper(), match.end()


def _words(text: str) -> list[str]:
    return text.upper().split()


def statement(text: str) -> Statement:
    """What the text asks for; SqlError when the server cannot take it."""
    words = _words(text)
    if not words or words[0] not in SQL_KEYWORDS:
        raise SqlError(SYNTAX_ERROR, f"not a statement: {text[:40]!r}")
    head = words[0]
    if head == "SET":
        return _set_statement(text, words)
    if head in QUERY_KEYWORDS:
        return Statement("query", function_code=QUERY_FUNCTION_CODE, queries=(text,))
    if head == "CALL":
        return _call(text)
    if head in DDL_KEYWORDS:
        return Statement("ddl", function_code=DDL_FUNCTION_CODE, text=text)
    return Statement("write", function_code=WRITE_FUNCTION_CODES[head], text=text)


def _set_statement(text: str, words: list[str]) -> Statement:
    if words[:4] == ["SET", "TRANSACTION", "ISOLATION", "LEVEL"]:
        name = " ".join(words[4:])
        if name not in ISOLATION_LEVELS:
            raise SqlError(INVALID_NAME, f"isolation level {name!r}: one of "
                           f"{', '.join(ISOLATION_LEVELS)}")
        return Statement("isolation", level=ISOLATION_LEVELS[name],
                         function_code=DDL_FUNCTION_CODE)
    if words[:4] == ["SET", "TRANSACTION", "AUTOCOMMIT", "DDL"]:
        if words[4:] not in (["ON"], ["OFF"]):
            raise SqlError(INVALID_NAME, "SET TRANSACTION AUTOCOMMIT DDL takes ON or OFF")
        return Statement("ddl-commit", on=words[4] == "ON", function_code=DDL_FUNCTION_CODE)
    keyword = _SET_SCHEMA.match(text)
    if keyword:
        rest = text[keyword.end():]
        name, end = identifier(rest)
        if rest[end:].strip(_BLANKS):
            raise SqlError(SYNTAX_ERROR, "SET SCHEMA names one identifier and nothing after it")
        return Statement("schema", name=name, function_code=DDL_FUNCTION_CODE)
    raise SqlError(SYNTAX_ERROR, f"not a SET statement this server runs: {text[:40]!r}")


def _call(text: str) -> Statement:
    """CALL RESULTS('query', ...): the queries of its results."""
    call = _CALL.match(text)
    if not call:
        raise SqlError(SYNTAX_ERROR, "CALL names a procedure and its arguments in parentheses")
    if call.group(1).upper() != RESULTS_PROCEDURE:
        raise SqlError(NOT_SERVED, f"the test server has no procedure {call.group(1)!r}")
    queries, at = [], call.end()
    while True:
        at += len(text[at:]) - len(text[at:].lstrip(_BLANKS))
        if not text.startswith("'", at):
            raise SqlError(SYNTAX_ERROR, f"{RESULTS_PROCEDURE} takes string literals, "
                           f"offset {at}")
        query, at = _quoted(text, at, "string literal")
        words = _words(query)
        if not words or words[0] not in QUERY_KEYWORDS:
            raise SqlError(SYNTAX_ERROR, f"{RESULTS_PROCEDURE}: {query[:40]!r} is no query")
        queries.append(query)
        at += len(text[at:]) - len(text[at:].lstrip(_BLANKS))
        if text.startswith(",", at):
            at += 1
            continue
        if text.startswith(")", at) and not text[at + 1:].strip(_BLANKS):
            return Statement("query", function_code=PROCEDURE_RESULTS_FUNCTION_CODE,
                             queries=tuple(queries))
        raise SqlError(SYNTAX_ERROR, f"{RESULTS_PROCEDURE}: ',' or a closing ')' and nothing "
                       f"after it expected at offset {at}")


def _quoted(text: str, at: int, what: str) -> tuple[str, int]:
    """What the quotes enclose that open at text[at] (a double quote for an
    identifier, a single one for a string literal; the quote inside written
    twice) and the offset past the closing one."""
    quote = text[at]
    value, at = [], at + 1
    while True:
        end = text.find(quote, at)
        if end < 0:
            raise SqlError(SYNTAX_ERROR, f"{what} without its closing quote")
        value.append(text[at:end])
        if not text.startswith(quote, end + 1):
            return "".join(value), end + 1
        value.append(quote)  # a doubled quote stands for one
        at = end + 2
