"""The server side of client-side column encryption (docs/wire-protocol.md,
"Client-side encryption"): the key pairs (public keys only), the column
encryption keys and their wrapped copies, kept per user in the shared
SQLite database, and the statements and procedures the client speaks to
them. The server never sees a private key or a plain column key: it
stores and hands back what the client sent.

    catalogue = KeyCatalogue(sql_session, user)
    answer = catalogue.statement(text)   # None: no statement of these
    answer.function_code, answer.reply_lines, answer.query

A statement answer holds the lines of its SQL REPLY OPTIONS part (the
administration statements an application sends) or a query (the rows the
procedures return, with their parameters), or neither (the statements the
client sends with key values: done). SqlError for a statement that breaks
the rules (KEY_ERROR) or names what is not there.
"""

import re
import sqlite3
from dataclasses import dataclass, field

from .key_texts import Reader, Token, identifier, key_id, quoted, tokens, wrapped_key
from .protocol import Option, TypeCode
from .protocol.column_values import cesu8_of
from .sql_text import LOCK_CONFLICT, SYNTAX_ERROR, SqlError

KEY_ERROR = 9110  # an unknown key, a name taken, or no right to the key
DDL_FUNCTION_CODE = 1
PROCEDURE_CALL_QUERY = 9
QUERY_FUNCTION_CODE = 5
KEY_PAIR_ALGORITHMS = frozenset({"RSA-OAEP-2048"})
COLUMN_KEY_ALGORITHMS = frozenset({"AES-256-CBC", "ARIA-256-CBC"})

# SQL REPLY OPTIONS: option ids and statement types
OPT_TYPE, OPT_CEK_NAME, OPT_CEK_ID, OPT_ALGORITHM = 1, 2, 3, 4
OPT_CKP_NAME, OPT_CKP_ID, OPT_PUBLIC_KEY, OPT_SCHEMA = 5, 6, 7, 16
CREATE_CEK, CREATE_CKP, GRANT, NEW_CKP_VERSION, KEY_IDS = 1, 2, 4, 11, 12
GRANT_ALL_VERSIONS, NEW_CEK_VERSION, DROP_CKPS, DROP_CEKS = 13, 14, 17, 18

_CATALOGUE = (
    'CREATE TABLE IF NOT EXISTS "__CSE_KEY_PAIRS" (ID VARBINARY(16) PRIMARY KEY, '
    'NAME NVARCHAR(256), OWNER NVARCHAR(256), ALGORITHM NVARCHAR(32), '
    'PUBLIC_KEY NVARCHAR(5000), VERSION INT)',
    'CREATE TABLE IF NOT EXISTS "__CSE_COLUMN_KEYS" (ID VARBINARY(16) PRIMARY KEY, '
    'SCHEMA_NAME NVARCHAR(256), NAME NVARCHAR(256), ALGORITHM NVARCHAR(32), VERSION INT)',
    'CREATE TABLE IF NOT EXISTS "__CSE_KEY_COPIES" (CEK_ID VARBINARY(16), '
    'CKP_ID VARBINARY(16), VALUE VARBINARY(256), KEY_ADMIN NVARCHAR(5), '
    'PRIMARY KEY (CEK_ID, CKP_ID))',
    'CREATE TABLE IF NOT EXISTS "__CSE_COLUMNS" (TABLE_NAME NVARCHAR(256), '
    'COLUMN_NAME NVARCHAR(256), CEK_ID VARBINARY(16), FLAG INT, '
    'PRIMARY KEY (TABLE_NAME, COLUMN_NAME))',
    'CREATE TABLE IF NOT EXISTS "__CSE_TRANSFORMS" (TABLE_NAME NVARCHAR(256) PRIMARY KEY, '
    'SOURCE NVARCHAR(256), TARGET NVARCHAR(256), DONE NVARCHAR(256), CEK_ID VARBINARY(16), '
    'FLAG INT)',
)
# the statement types of the column changes: encryption on, off, and a
# column encrypted again with another key version or kind of encryption
TRANSFORM_ON, TRANSFORM_OFF, TRANSFORM_AGAIN = 5, 6, 7
OPT_TABLE, OPT_SOURCE, OPT_TARGET, OPT_DONE, OPT_PRIMARY_KEY = 10, 11, 12, 13, 15
TARGET_SUFFIX, DONE_SUFFIX = "__CSE_NEW", "__CSE_DONE"
ENCRYPTED, RANDOM = 0x01, 0x02  # the metadata extension flag of an encrypted column
ENCRYPTED_VALUE = 90  # the type code of a parameter value encrypted on the client

# ---------------------------------------------------------------- answers

@dataclass
class KeyAnswer:
    function_code: int = DDL_FUNCTION_CODE
    reply_lines: list[list[Option]] = field(default_factory=list)
    query: tuple[str, tuple] | None = None  # SELECT text and its parameters


def _text_option(option_id: int, text: str) -> Option:
    return Option(option_id, TypeCode.STRING, cesu8_of(text))


def _bytes_option(option_id: int, value: bytes) -> Option:
    return Option(option_id, TypeCode.BSTRING, bytes(value))


def _type_option(statement_type: int) -> Option:
    return Option(OPT_TYPE, TypeCode.INT, statement_type)


_KEY_ID_TABLE = re.compile(r"(?P<user>[^.]+)\.__KEYIDS_(?P<id>[0-9A-F]{32})")
_KEY_ID_COLUMNS = ("ENCRYPTED_WITH_KEYPAIR_ID", "COLUMN_ENCRYPTION_KEY_ID")


def local_key_id_table(text: str, user: str) -> str:
    """The texts the client sends about its key id tables, with the table's
    name (the session user in upper case, then ".__KEYIDS_" and 32 digits)
    as the one quoted identifier this server keeps it under; other texts
    as they are. A key id table of another user is refused."""
    pattern = re.compile(r"\s*(CREATE\s+ROW\s+TABLE|INSERT\s+INTO|DROP\s+TABLE)\s+"
                         r"([^\s(]+)(.*)", re.S | re.I)
    match = pattern.fullmatch(text)
    if match is None:
        return text
    table = _KEY_ID_TABLE.fullmatch(match.group(2))
    if table is None:
        return text
    if table.group("user") != user.upper():
        raise SqlError(KEY_ERROR, f"the key id table {match.group(2)} is not the session "
                       "user's")
    head = " ".join(match.group(1).upper().split())
    if head == "CREATE ROW TABLE":
        head = "CREATE TABLE"
    return f'{head} "__KEYIDS_{table.group("id")}"{match.group(3)}'


_HEADS = (["CREATE", "CLIENTSIDE", "ENCRYPTION"], ["ALTER", "CLIENTSIDE", "ENCRYPTION"],
          ["DROP", "CLIENTSIDE", "ENCRYPTION"], ["LOCK", "CLIENTSIDE", "ENCRYPTION"])
_PROCEDURE = re.compile(r"\s*CALL\s+SYS\.(CLIENTSIDE_ENCRYPTION_[A-Z_]+)\s*\((.*)\)\s*;?\s*",
                        re.S | re.I)
_CURRENT_USER = "SELECT CURRENT_USER FROM DUMMY"
_NAME = r'(?:"(?:[^"]|"")*"|[A-Za-z_][A-Za-z0-9_#$]*)'
_LOCK_TABLE = re.compile(rf"\s*LOCK\s+TABLE\s+({_NAME}\s*\.\s*)?({_NAME})\s+IN\s+EXCLUSIVE\s+"
                         r"MODE\s*;?\s*", re.S | re.I)
_FINISH = re.compile(rf"\s*ALTER\s+TABLE\s+({_NAME}\s*\.\s*)?({_NAME})\s+FINISH\s+CLIENTSIDE\s+"
                     r"ENCRYPTION\s*;?\s*", re.S | re.I)
_TRANSFORM_SELECT = re.compile(rf"\s*SELECT\s+TOP\s+(\d+)\s+(.*?)\s+FROM\s+({_NAME})\s*\.\s*"
                               rf"({_NAME})\s+WHERE\s+(.*?)\s*", re.S | re.I)
_TRANSFORM_UPDATE = re.compile(rf"\s*UPDATE\s+({_NAME})\s*\.\s*({_NAME})\s+(SET\s+.*?)\s*",
                               re.S | re.I)
_COLUMN_ENCRYPTION = re.compile(r"\s*ALTER\s+TABLE\s+.*\bALTER\s*\(.*\bCLIENTSIDE\s+ENCRYPTION\b.*",
                                re.S | re.I)


def transform_text(text: str, sql) -> str:
    """The select and update of a column change in the form SQLite runs
    (TOP as LIMIT, the table without its schema), when they name a table
    whose columns change; other texts as they are."""
    select, update = _TRANSFORM_SELECT.fullmatch(text), _TRANSFORM_UPDATE.fullmatch(text)
    match = select or update
    if match is None:
        return text
    schema, table = (identifier(match.group(i)) for i in ((3, 4) if select else (1, 2)))
    try:
        changing = sql.db.execute('SELECT 1 FROM "__CSE_TRANSFORMS" WHERE TABLE_NAME = ?',
                                  (table,)).fetchall()
    except sqlite3.OperationalError:
        return text
    if not changing or schema != sql.schema:
        return text
    if select:
        return (f"SELECT {select.group(2)} FROM {quoted(table)} WHERE {select.group(5)} "
                f"LIMIT {select.group(1)}")
    return f"UPDATE {quoted(table)} {update.group(3)}"


def local_text(text: str, user: str, sql) -> str:
    """The text as this server runs it: a key id table's name and a column
    change's select and update in their local form."""
    return transform_text(local_key_id_table(text, user), sql)


def encrypted_columns(sql) -> dict[tuple[str, str], tuple[int, bytes]]:
    """The columns encrypted on the client, by (table, column) in upper
    case: their extension flag and column key id."""
    try:
        found = sql.db.execute('SELECT TABLE_NAME, COLUMN_NAME, FLAG, CEK_ID FROM '
                               '"__CSE_COLUMNS"').fetchall()
    except sqlite3.OperationalError:  # no column was ever encrypted
        return {}
    return {(t.upper(), c.upper()): (f, bytes(i)) for t, c, f, i in found}


def function_code(text: str) -> int | None:
    """The function code of a statement of client-side encryption; None
    for any other text."""
    if [w.upper() for w in text.split(None, 3)[:3]] in _HEADS:
        return DDL_FUNCTION_CODE
    if any(p.fullmatch(text) for p in (_COLUMN_ENCRYPTION, _LOCK_TABLE, _FINISH)):
        return DDL_FUNCTION_CODE
    if _PROCEDURE.fullmatch(text):
        return PROCEDURE_CALL_QUERY
    if " ".join(text.split()).upper() == _CURRENT_USER:
        return QUERY_FUNCTION_CODE
    return None


class KeyCatalogue:
    def __init__(self, sql, user: str):
        self.sql = sql  # the session's SqlSession
        self.user = user
        self.wrote: str | None = None  # committed, begun: what the writes did

    # ------------------------------------------------------------ reading

    def _rows(self, text: str, parameters=()) -> list[tuple]:
        self._ensure()
        return self.sql.db.execute(text, parameters).fetchall()

    def _ensure(self) -> None:
        for text in _CATALOGUE:
            self.sql.db.execute(text)

    def _key_pairs(self, name: str) -> list[tuple]:
        """(id, owner, algorithm, public key, version) of every version of
        the named key pair, the latest first."""
        return self._rows('SELECT ID, OWNER, ALGORITHM, PUBLIC_KEY, VERSION FROM '
                          '"__CSE_KEY_PAIRS" WHERE NAME = ? ORDER BY VERSION DESC', (name,))

    def _own_key_pairs(self, name: str) -> list[tuple]:
        pairs = self._key_pairs(name)
        if not pairs:
            raise SqlError(KEY_ERROR, f"no client key pair {name!r}")
        if pairs[0][1] != self.user:
            raise SqlError(KEY_ERROR, f"the client key pair {name!r} is not {self.user}'s")
        return pairs

    def _column_keys(self, schema: str, name: str) -> list[tuple]:
        """(id, algorithm, version) of every version of the column key, the
        latest first."""
        return self._rows('SELECT ID, ALGORITHM, VERSION FROM "__CSE_COLUMN_KEYS" WHERE '
                          'SCHEMA_NAME = ? AND NAME = ? ORDER BY VERSION DESC', (schema, name))

    def _existing_column_keys(self, schema: str, name: str) -> list[tuple]:
        keys = self._column_keys(schema, name)
        if not keys:
            raise SqlError(KEY_ERROR, f"no column encryption key {schema}.{name}")
        return keys

    def _holds(self, cek_ids: list[bytes], admin: bool = False) -> bool:
        """Whether a key pair of the session user has a copy of one of the
        keys (a key-admin copy, with admin)."""
        marks = ", ".join("?" * len(cek_ids))
        rows = self._rows(f'SELECT 1 FROM "__CSE_KEY_COPIES" c JOIN "__CSE_KEY_PAIRS" p ON '
                          f'p.ID = c.CKP_ID WHERE p.OWNER = ? AND c.CEK_ID IN ({marks})'
                          + (" AND c.KEY_ADMIN = 'TRUE'" if admin else ""),
                          (self.user, *cek_ids))
        return bool(rows)

    def _write(self, statements: list[tuple[str, tuple]]) -> None:
        """Writes inside the session's transaction (begun when none is
        open); the DDL commit mode commits them, as any DDL."""
        self._ensure()
        began = not self.sql.in_transaction
        if began:
            self.sql.db.execute("BEGIN")
        try:
            for text, parameters in statements:
                self.sql.db.execute(text, parameters)
        except sqlite3.Error as error:
            if began:
                self.sql.db.execute("ROLLBACK")
            raise SqlError(LOCK_CONFLICT if "locked" in str(error) else KEY_ERROR,
                           str(error)) from None
        self.wrote = "begun" if began else None
        if self.sql.ddl_commit:
            self.sql.commit()
            self.wrote = "committed"

    # ----------------------------------------------------------- statements

    def statement(self, text: str) -> KeyAnswer | None:
        """The answer to a statement of client-side encryption; None for
        any other text."""
        code = function_code(text)
        upper = [w.upper() for w in text.split(None, 3)[:3]]
        if upper in _HEADS:
            r = Reader(tokens(text), " ".join(upper[:3]))
            verb = r.t[0].text.upper()
            r.at = 3
            if r.take("KEYPAIR"):
                return getattr(self, f"_{verb.lower()}_key_pair")(r)
            r.words("COLUMN", "KEY")
            if verb == "LOCK":
                r.fail("KEYPAIR")
            return getattr(self, f"_{verb.lower()}_column_key")(r)
        if code == DDL_FUNCTION_CODE:
            lock, finish = _LOCK_TABLE.fullmatch(text), _FINISH.fullmatch(text)
            if lock:
                self._table(identifier(lock.group(2)))
                return KeyAnswer()  # SQLite serialises the writers itself
            if finish:
                return self._finish(identifier(finish.group(2)))
            return self._column_encryption(text)
        if code == PROCEDURE_CALL_QUERY:
            return self._call(text)
        if code == QUERY_FUNCTION_CODE:
            return KeyAnswer(code, query=('SELECT ? AS "CURRENT_USER"', (self.user,)))
        return None

    def _create_key_pair(self, r: Reader) -> KeyAnswer:
        name = r.identifier()
        r.words("ALGORITHM")
        algorithm = r.literal()
        if algorithm.upper() not in KEY_PAIR_ALGORITHMS:
            raise SqlError(KEY_ERROR, f"no key pair algorithm {algorithm!r}")
        if self._key_pairs(name):
            raise SqlError(KEY_ERROR, f"a client key pair {name!r} exists")
        if r.done:  # the application's statement: the client makes the pair
            return KeyAnswer(reply_lines=[[_type_option(CREATE_CKP),
                                           _text_option(OPT_CKP_NAME, name),
                                           _text_option(OPT_ALGORITHM, algorithm)]])
        public_key, pair_id = self._public_key_and_id(r)
        self._write([('INSERT INTO "__CSE_KEY_PAIRS" VALUES (?, ?, ?, ?, ?, 1)',
                      (pair_id, name, self.user, algorithm.upper(), public_key))])
        return KeyAnswer()

    def _public_key_and_id(self, r: Reader) -> tuple[str, bytes]:
        r.words("ENCODED", "PUBLIC", "KEYVALUE")
        public_key = r.literal()
        if not public_key:
            raise SqlError(SYNTAX_ERROR, "an empty public key")
        r.words("KEYPAIR", "ID")
        pair_id = key_id(r.literal())
        r.end()
        if self._rows('SELECT 1 FROM "__CSE_KEY_PAIRS" WHERE ID = ?', (pair_id,)):
            raise SqlError(KEY_ERROR, f"a client key pair with id {pair_id.hex().upper()} "
                           "exists")
        return public_key, pair_id

    def _alter_key_pair(self, r: Reader) -> KeyAnswer:
        name = r.identifier()
        r.words("ADD", "NEW", "VERSION")
        pairs = self._own_key_pairs(name)
        latest_id, _, algorithm, _, version = pairs[0]
        if r.done:  # the active versions, then the rotation of the latest
            return KeyAnswer(reply_lines=[
                [_type_option(KEY_IDS), *[_bytes_option(OPT_CKP_ID, p[0]) for p in pairs]],
                [_type_option(NEW_CKP_VERSION), _text_option(OPT_CKP_NAME, name),
                 _bytes_option(OPT_CKP_ID, latest_id), _text_option(OPT_ALGORITHM, algorithm)]])
        public_key, pair_id = self._public_key_and_id(r)
        self._write([('INSERT INTO "__CSE_KEY_PAIRS" VALUES (?, ?, ?, ?, ?, ?)',
                      (pair_id, name, self.user, algorithm, public_key, version + 1))])
        return KeyAnswer()

    def _drop_key_pair(self, r: Reader) -> KeyAnswer:
        name = r.identifier()
        r.end()
        pairs = self._own_key_pairs(name)
        ids = [p[0] for p in pairs]
        marks = ", ".join("?" * len(ids))
        self._write([(f'DELETE FROM "__CSE_KEY_COPIES" WHERE CKP_ID IN ({marks})', tuple(ids)),
                     ('DELETE FROM "__CSE_KEY_PAIRS" WHERE NAME = ?', (name,))])
        return KeyAnswer(reply_lines=[[_type_option(DROP_CKPS),
                                       *[_bytes_option(OPT_CKP_ID, i) for i in ids],
                                       _text_option(OPT_CKP_NAME, name)]])

    def _lock_key_pair(self, r: Reader) -> KeyAnswer:
        name = r.identifier()
        r.end()
        self._own_key_pairs(name)
        return KeyAnswer()

    def _create_column_key(self, r: Reader) -> KeyAnswer:
        schema, name = r.qualified(self.sql.schema)
        r.words("ALGORITHM")
        algorithm = r.literal()
        if algorithm.upper() not in COLUMN_KEY_ALGORITHMS:
            raise SqlError(KEY_ERROR, f"no column key algorithm {algorithm!r}")
        r.words("ENCRYPTED", "WITH", "KEYPAIR")
        pair_name = r.identifier()
        pair_id = self._own_key_pairs(pair_name)[0][0]
        if self._column_keys(schema, name):
            raise SqlError(KEY_ERROR, f"a column encryption key {schema}.{name} exists")
        if r.done:  # the application's statement: the client makes the key
            return KeyAnswer(reply_lines=[[_type_option(CREATE_CEK),
                                           _text_option(OPT_SCHEMA, schema),
                                           _text_option(OPT_CEK_NAME, name),
                                           _text_option(OPT_CKP_NAME, pair_name),
                                           _bytes_option(OPT_CKP_ID, pair_id),
                                           _text_option(OPT_ALGORITHM, algorithm)]])
        r.words("ENCRYPTED", "COLUMN", "KEYVALUE")
        value = wrapped_key(r.literal())
        r.words("COLUMN", "KEY", "ID")
        cek_id = key_id(r.literal())
        r.end()
        self._new_column_key(cek_id)
        self._write([('INSERT INTO "__CSE_COLUMN_KEYS" VALUES (?, ?, ?, ?, 1)',
                      (cek_id, schema, name, algorithm.upper())),
                     ('INSERT INTO "__CSE_KEY_COPIES" VALUES (?, ?, ?, \'TRUE\')',
                      (cek_id, pair_id, value))])
        return KeyAnswer()

    def _new_column_key(self, cek_id: bytes) -> None:
        if self._rows('SELECT 1 FROM "__CSE_COLUMN_KEYS" WHERE ID = ?', (cek_id,)):
            raise SqlError(KEY_ERROR, f"a column encryption key with id "
                           f"{cek_id.hex().upper()} exists")

    def _alter_column_key(self, r: Reader) -> KeyAnswer:
        schema, name = r.qualified(self.sql.schema)
        keys = self._existing_column_keys(schema, name)
        ids = [k[0] for k in keys]
        if r.take("ADD", "NEW", "VERSION"):
            return self._new_version(r, schema, name, keys)
        grant = r.take("ADD", "KEYCOPY")
        r.words("ENCRYPTED", "WITH", "KEYPAIR")
        pair_name = r.identifier()
        pairs = self._key_pairs(pair_name)
        if not pairs:
            raise SqlError(KEY_ERROR, f"no client key pair {pair_name!r}")
        if not grant:  # the value of a key the server made: the owner's first copy
            raise SqlError(KEY_ERROR, f"the column encryption key {schema}.{name} has its "
                           "value")
        if not self._holds(ids):
            raise SqlError(KEY_ERROR, f"{self.user} holds no copy of the column encryption "
                           f"key {schema}.{name}")
        if r.done:  # the application's grant: the client wraps the key
            if len(keys) == 1:
                return KeyAnswer(reply_lines=[[_type_option(GRANT),
                                               _text_option(OPT_CKP_NAME, pair_name),
                                               _bytes_option(OPT_CEK_ID, ids[0]),
                                               _text_option(OPT_SCHEMA, schema),
                                               _text_option(OPT_CEK_NAME, name),
                                               _text_option(OPT_PUBLIC_KEY, pairs[0][3]),
                                               _text_option(OPT_ALGORITHM, pairs[0][2])]])
            return KeyAnswer(reply_lines=[[_type_option(GRANT_ALL_VERSIONS),
                                           _text_option(OPT_SCHEMA, schema),
                                           _text_option(OPT_CEK_NAME, name),
                                           _text_option(OPT_CKP_NAME, pair_name),
                                           _text_option(OPT_ALGORITHM, pairs[0][2])]])
        pair_id, cek_id = pairs[0][0], ids[0]
        if r.take("KEYPAIR", "ID"):
            pair_id = key_id(r.literal())
        r.words("ENCRYPTED", "COLUMN", "KEYVALUE")
        value = wrapped_key(r.literal())
        if r.take("COLUMN", "KEY", "ID"):
            cek_id = key_id(r.literal())
        r.end()
        if pair_id not in [p[0] for p in pairs]:
            raise SqlError(KEY_ERROR, f"{pair_id.hex().upper()} is no version of the client "
                           f"key pair {pair_name!r}")
        if cek_id not in ids:
            raise SqlError(KEY_ERROR, f"{cek_id.hex().upper()} is no version of the column "
                           f"encryption key {schema}.{name}")
        # a copy for the same pair replaces its value, a key-admin copy staying one
        self._write([('INSERT INTO "__CSE_KEY_COPIES" VALUES (?, ?, ?, \'FALSE\') ON CONFLICT '
                      '(CEK_ID, CKP_ID) DO UPDATE SET VALUE = excluded.VALUE',
                      (cek_id, pair_id, value))])
        return KeyAnswer()

    def _new_version(self, r: Reader, schema: str, name: str, keys: list) -> KeyAnswer:
        ids = [k[0] for k in keys]
        if not self._holds(ids, admin=True):
            raise SqlError(KEY_ERROR, f"{self.user} holds no key-admin copy of the column "
                           f"encryption key {schema}.{name}")
        if r.done:
            return KeyAnswer(reply_lines=[[_type_option(NEW_CEK_VERSION),
                                           _text_option(OPT_SCHEMA, schema),
                                           _text_option(OPT_CEK_NAME, name),
                                           _text_option(OPT_ALGORITHM, keys[0][1])]])
        r.words("ENCRYPTED", "WITH", "KEYPAIR")
        pair_name = r.identifier()
        r.words("KEYPAIR", "ID")
        pair_id = key_id(r.literal())
        r.words("ENCRYPTED", "COLUMN", "KEYVALUE")
        value = wrapped_key(r.literal())
        r.words("COLUMN", "KEY", "ID")
        cek_id = key_id(r.literal())
        r.end()
        if pair_id not in [p[0] for p in self._own_key_pairs(pair_name)]:
            raise SqlError(KEY_ERROR, f"{pair_id.hex().upper()} is no version of the client "
                           f"key pair {pair_name!r}")
        self._new_column_key(cek_id)
        self._write([('INSERT INTO "__CSE_COLUMN_KEYS" VALUES (?, ?, ?, ?, ?)',
                      (cek_id, schema, name, keys[0][1], keys[0][2] + 1)),
                     ('INSERT INTO "__CSE_KEY_COPIES" VALUES (?, ?, ?, \'TRUE\')',
                      (cek_id, pair_id, value))])
        return KeyAnswer()

    def _drop_column_key(self, r: Reader) -> KeyAnswer:
        schema, name = r.qualified(self.sql.schema)
        r.end()
        ids = [k[0] for k in self._existing_column_keys(schema, name)]
        if not self._holds(ids, admin=True):
            raise SqlError(KEY_ERROR, f"{self.user} holds no key-admin copy of the column "
                           f"encryption key {schema}.{name}")
        marks = ", ".join("?" * len(ids))
        used = self._rows(f'SELECT TABLE_NAME, COLUMN_NAME FROM "__CSE_COLUMNS" WHERE CEK_ID IN '
                          f"({marks})", tuple(ids))
        if used:
            raise SqlError(KEY_ERROR, f"the column encryption key {schema}.{name} encrypts "
                           f"column {used[0][0]}.{used[0][1]}")
        self._write([(f'DELETE FROM "__CSE_KEY_COPIES" WHERE CEK_ID IN ({marks})', tuple(ids)),
                     (f'DELETE FROM "__CSE_COLUMN_KEYS" WHERE ID IN ({marks})', tuple(ids))])
        return KeyAnswer(reply_lines=[[_type_option(DROP_CEKS),
                                       *[_bytes_option(OPT_CEK_ID, i) for i in ids],
                                       _text_option(OPT_CEK_NAME, name)]])

    def _column_encryption(self, text: str) -> KeyAnswer:
        """ALTER TABLE t ALTER (c CLIENTSIDE ENCRYPTION ON WITH key [RANDOM |
        DETERMINISTIC]) or (c CLIENTSIDE ENCRYPTION OFF): done at once for a
        column without values, through the client for one with values."""
        r = Reader(tokens(text), "ALTER TABLE")
        r.words("ALTER", "TABLE")
        table = r.qualified(self.sql.schema)[1]
        r.words("ALTER")
        r.mark("(")
        name = r.identifier()
        r.words("CLIENTSIDE", "ENCRYPTION")
        on = not r.take("OFF")
        if on:
            r.words("ON", "WITH")
            schema, key = r.qualified(self.sql.schema)
            flag = ENCRYPTED | (0 if r.take("DETERMINISTIC") else RANDOM)
            if flag & RANDOM:
                r.take("RANDOM")  # the default
        r.mark(")")
        r.end()
        if self.sql.table_definition(table) is None:
            raise SqlError(KEY_ERROR, f"no table {table!r}")
        described = self.sql.columns_of(table)
        column = next((c.column for c in described if c.column.upper() == name.upper()), None)
        if column is None:
            raise SqlError(KEY_ERROR, f"table {table!r} has no column {name!r}")
        table = described[0].table
        if self._rows('SELECT 1 FROM "__CSE_TRANSFORMS" WHERE TABLE_NAME = ?', (table,)):
            raise SqlError(KEY_ERROR, f"the columns of {table} are changing already")
        encrypted = encrypted_columns(self.sql).get((table.upper(), column.upper()))
        if on:
            keys = self._existing_column_keys(schema, key)
            if not self._holds([k[0] for k in keys]):
                raise SqlError(KEY_ERROR, f"{self.user} holds no copy of the column encryption "
                               f"key {schema}.{key}")
        elif encrypted is None:
            raise SqlError(KEY_ERROR, f"column {table}.{column} is not encrypted on the client")
        elif not self._holds([encrypted[1]]):
            raise SqlError(KEY_ERROR, f"{self.user} holds no copy of the key of column "
                           f"{table}.{column}")
        again = on and encrypted is not None
        if again and encrypted == (flag, keys[0][0]):
            raise SqlError(KEY_ERROR, f"column {table}.{column} is encrypted on the client "
                           "already, with that key and kind of encryption")
        if again and not self._holds([encrypted[1]]):
            raise SqlError(KEY_ERROR, f"{self.user} holds no copy of the key of column "
                           f"{table}.{column}")
        if self._rows(f"SELECT 1 FROM {quoted(table)} WHERE {quoted(column)} IS NOT NULL "
                      "LIMIT 1"):
            kind = TRANSFORM_AGAIN if again else TRANSFORM_ON if on else TRANSFORM_OFF
            return self._change_values(table, column, described, kind,
                                       (flag, keys[0][0]) if on else None)
        if not on:
            self._write([('DELETE FROM "__CSE_COLUMNS" WHERE TABLE_NAME = ? AND '
                          'COLUMN_NAME = ?', (table, column))])
            return KeyAnswer()
        self._write([('INSERT OR REPLACE INTO "__CSE_COLUMNS" VALUES (?, ?, ?, ?)',
                      (table, column, keys[0][0], flag))])
        return KeyAnswer()

    def _change_values(self, table: str, column: str, described: list, kind: int,
                       encryption: tuple[int, bytes] | None) -> KeyAnswer:
        """A column with values changes through the client: the server adds
        a target column of the same type (encrypted with the key when the
        encryption goes on) and a flag column, and tells the client to move
        the values; the finish statement puts them in place."""
        primary = [c.column for c in described if c.primary_key]
        if not primary:
            raise SqlError(KEY_ERROR, f"table {table} has no primary key to move the values of "
                           f"{column} by")
        if column in primary:
            raise SqlError(KEY_ERROR, f"column {table}.{column} is part of the primary key")
        declared = next(c.declared for c in described if c.column == column) or ""
        target, done = column + TARGET_SUFFIX, column + DONE_SUFFIX
        writes = [(f"ALTER TABLE {quoted(table)} ADD COLUMN {quoted(target)} {declared}", ()),
                  (f"ALTER TABLE {quoted(table)} ADD COLUMN {quoted(done)} BOOLEAN", ()),
                  ('INSERT INTO "__CSE_TRANSFORMS" VALUES (?, ?, ?, ?, ?, ?)',
                   (table, column, target, done,
                    *(encryption[::-1] if encryption else (None, None))))]
        if encryption:
            writes.append(('INSERT INTO "__CSE_COLUMNS" VALUES (?, ?, ?, ?)',
                           (table, target, encryption[1], encryption[0])))
        self._write(writes)
        return KeyAnswer(reply_lines=[[
            _type_option(kind),
            _text_option(OPT_SCHEMA, self.sql.schema), _text_option(OPT_TABLE, table),
            _text_option(OPT_SOURCE, column), _text_option(OPT_TARGET, target),
            _text_option(OPT_DONE, done), *[_text_option(OPT_PRIMARY_KEY, k) for k in primary]]])

    def _table(self, name: str) -> str:
        if self.sql.table_definition(name) is None:
            raise SqlError(KEY_ERROR, f"no table {name!r}")
        return name

    def _finish(self, table: str) -> KeyAnswer:
        """ALTER TABLE t FINISH CLIENTSIDE ENCRYPTION: the moved values in
        place of the old ones, once every row is moved."""
        self._table(table)
        found = self._rows('SELECT SOURCE, TARGET, DONE, CEK_ID, FLAG FROM "__CSE_TRANSFORMS" '
                           'WHERE TABLE_NAME = ?', (table,))
        if not found:
            raise SqlError(KEY_ERROR, f"no column of {table} is changing its encryption")
        source, target, done, cek_id, flag = found[0]
        if self._rows(f"SELECT 1 FROM {quoted(table)} WHERE {quoted(done)} IS NULL OR "
                      f"{quoted(done)} <> TRUE LIMIT 1"):
            raise SqlError(KEY_ERROR, f"rows of {table} whose {source} was not moved")
        writes = [(f"UPDATE {quoted(table)} SET {quoted(source)} = {quoted(target)}", ()),
                  (f"ALTER TABLE {quoted(table)} DROP COLUMN {quoted(target)}", ()),
                  (f"ALTER TABLE {quoted(table)} DROP COLUMN {quoted(done)}", ()),
                  ('DELETE FROM "__CSE_COLUMNS" WHERE TABLE_NAME = ? AND COLUMN_NAME IN (?, ?)',
                   (table, source, target)),
                  ('DELETE FROM "__CSE_TRANSFORMS" WHERE TABLE_NAME = ?', (table,))]
        if cek_id is not None:
            writes.append(('INSERT INTO "__CSE_COLUMNS" VALUES (?, ?, ?, ?)',
                           (table, source, cek_id, flag)))
        self._write(writes)
        return KeyAnswer()

    # ----------------------------------------------------------- procedures

    def _call(self, text: str) -> KeyAnswer | None:
        match = _PROCEDURE.fullmatch(text)
        procedure = match.group(1).upper()
        found = tokens(match.group(2))
        # string literals, each followed by a comma, then the parameter marker
        arguments = [t.text for t in found[:-1:2]]
        if (not found or found[-1] != Token("mark", "?")
                or any(t.kind != "literal" for t in found[:-1:2])
                or any(t != Token("mark", ",") for t in found[1:-1:2])):
            raise SqlError(SYNTAX_ERROR, f"{procedure}: string literals and a parameter marker, "
                           "separated by commas")
        run = {"CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV": (2, self._key_value),
               "CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV": (2, self._public_keys),
               "CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV": (3, self._key_copies)}.get(procedure)
        if run is None:
            raise SqlError(SYNTAX_ERROR, f"no procedure SYS.{procedure}")
        if len(arguments) != run[0]:
            raise SqlError(SYNTAX_ERROR, f"SYS.{procedure} takes {run[0]} arguments and a "
                           "parameter marker")
        self._ensure()
        return KeyAnswer(PROCEDURE_CALL_QUERY, query=run[1](*arguments))

    def _key_id_table(self, name: str) -> tuple[str, str]:
        """The quoted local name of a key id table and its column."""
        table = _KEY_ID_TABLE.fullmatch(name)
        if table is None or table.group("user") != self.user.upper():
            raise SqlError(KEY_ERROR, f"{name!r} is no key id table of the session user")
        local = f'"__KEYIDS_{table.group("id")}"'
        columns = self._table_columns(local)
        for column in _KEY_ID_COLUMNS:
            if columns == [column]:
                return local, column
        raise SqlError(KEY_ERROR, f"{name} is no key id table")

    def _table_columns(self, local: str) -> list[str]:
        try:
            cursor = self.sql.db.execute(f"SELECT * FROM {local} LIMIT 0")
        except Exception:
            raise SqlError(KEY_ERROR, f"no key id table {local}") from None
        return [d[0].upper() for d in cursor.description]

    def _key_value(self, cek: str, ckp: str) -> tuple[str, tuple]:
        """The column key's algorithm and its copy for the key pair, when
        the key pair is the session user's."""
        cek_id, pair_id = key_id(cek), key_id(ckp)
        rows = self._rows('SELECT k.ALGORITHM, c.VALUE FROM "__CSE_KEY_COPIES" c '
                          'JOIN "__CSE_COLUMN_KEYS" k ON k.ID = c.CEK_ID '
                          'JOIN "__CSE_KEY_PAIRS" p ON p.ID = c.CKP_ID '
                          'WHERE c.CEK_ID = ? AND c.CKP_ID = ? AND p.OWNER = ?',
                          (cek_id, pair_id, self.user))
        if not rows:
            raise SqlError(KEY_ERROR, f"no copy of the column encryption key {cek} for the "
                           f"client key pair {ckp} of {self.user}")
        return ('SELECT k.ALGORITHM AS "Algorithm Name", c.VALUE AS "encrypted CEK" '
                'FROM "__CSE_KEY_COPIES" c JOIN "__CSE_COLUMN_KEYS" k ON k.ID = c.CEK_ID '
                'WHERE c.CEK_ID = ? AND c.CKP_ID = ?', (cek_id, pair_id))

    def _public_keys(self, table: str, name: str) -> tuple[str, tuple]:
        if table == "DUMMY":  # the latest version of a key pair, by its name
            if not self._key_pairs(name):
                raise SqlError(KEY_ERROR, f"no client key pair {name!r}")
            return ('SELECT ID AS "CKP ID", PUBLIC_KEY AS "public key value" FROM '
                    '"__CSE_KEY_PAIRS" WHERE NAME = ? ORDER BY VERSION DESC LIMIT 1', (name,))
        local, column = self._key_id_table(table)
        if column != "COLUMN_ENCRYPTION_KEY_ID":
            raise SqlError(KEY_ERROR, f"{table} holds no column key ids")
        # every key pair with a copy of a listed key, the key-admin copies first
        return ('SELECT c.CEK_ID AS "CEK ID", p.NAME AS "CKP Name", p.ID AS "CKP ID", '
                'p.ALGORITHM AS "Algorithm Name", p.PUBLIC_KEY AS "public key value", '
                'c.KEY_ADMIN AS "key admin bit" FROM "__CSE_KEY_COPIES" c '
                'JOIN "__CSE_KEY_PAIRS" p ON p.ID = c.CKP_ID '
                f'JOIN {local} t ON upper(t.{column}) = hex(c.CEK_ID) '
                "ORDER BY c.KEY_ADMIN DESC, p.NAME, p.VERSION", ())

    def _key_copies(self, table: str, schema: str, name: str) -> tuple[str, tuple]:
        copies = ('FROM "__CSE_KEY_COPIES" c JOIN "__CSE_COLUMN_KEYS" k ON k.ID = c.CEK_ID '
                  'JOIN "__CSE_KEY_PAIRS" p ON p.ID = c.CKP_ID ')
        five = ('SELECT k.SCHEMA_NAME AS "Schema Name", k.NAME AS "CEK Name", '
                'k.ID AS "CEK ID", c.VALUE AS "encrypted CEK", c.CKP_ID AS "CKP ID" ')
        order = " ORDER BY k.VERSION DESC, p.VERSION DESC"
        if table == "DUMMY":  # the versions of a key the session user holds a copy of
            self._existing_column_keys(schema, name)
            return (five + copies + "WHERE k.SCHEMA_NAME = ? AND k.NAME = ? AND p.OWNER = ?"
                    + order, (schema, name, self.user))
        local, column = self._key_id_table(table)
        if column != "ENCRYPTED_WITH_KEYPAIR_ID":
            raise SqlError(KEY_ERROR, f"{table} holds no key pair ids")
        listed = (f"JOIN {local} t ON upper(t.{column}) = hex(c.CKP_ID) "
                  "WHERE p.OWNER = ? ")
        if not schema and not name:  # every copy made for a listed key pair
            return five + copies + listed + order, (self.user,)
        # a grant: the copies of the named key's versions for listed key pairs
        self._existing_column_keys(schema, name)
        return ('SELECT k.SCHEMA_NAME AS "Schema Name", k.ID AS "CEK ID", '
                'c.VALUE AS "encrypted CEK", c.CKP_ID AS "CKP ID" ' + copies + listed
                + "AND k.SCHEMA_NAME = ? AND k.NAME = ?" + order, (self.user, schema, name))
