"""The texts of client-side encryption's statements as the test server
reads them (docs/wire-protocol.md, "Client-side encryption"): identifiers
(a word in upper case, or a double-quoted name), string literals, marks,
key ids in hexadecimal and wrapped keys in Base64.

    reader = Reader(tokens(text), "CREATE CLIENTSIDE ENCRYPTION")
    reader.words("CREATE"); reader.identifier(); reader.literal(); reader.end()
"""

import base64
import binascii
import re
from dataclasses import dataclass

from .sql_text import SYNTAX_ERROR, SqlError

WRAPPED_KEY_SIZE = 256  # one RSA-OAEP-2048 block

_TOKEN = re.compile(r"""\s*(?:"((?:[^"]|"")*)"|'((?:[^']|'')*)'|([A-Za-z_][A-Za-z0-9_#$]*)"""
                    r"""|(\.|,|\(|\)|\?|;))""", re.S)


@dataclass(frozen=True)
class Token:
    kind: str  # word, name (a quoted identifier), literal, mark
    text: str

    def is_word(self, *words: str) -> bool:
        return self.kind == "word" and self.text.upper() in words


def tokens(text: str) -> list[Token]:
    """The words, quoted identifiers, string literals and marks of a text;
    SqlError on anything else."""
    found, at = [], 0
    while text[at:].strip():
        match = _TOKEN.match(text, at)
        if match is None:
            raise SqlError(SYNTAX_ERROR, f"cannot read the statement at {text[at:at + 20]!r}")
        name, literal, word, mark = match.groups()
        if name is not None:
            found.append(Token("name", name.replace('""', '"')))
        elif literal is not None:
            found.append(Token("literal", literal.replace("''", "'")))
        elif word is not None:
            found.append(Token("word", word))
        else:
            found.append(Token("mark", mark))
        at = match.end()
    if found and found[-1] == Token("mark", ";"):
        found.pop()
    return found


class Reader:
    def __init__(self, found: list[Token], what: str):
        self.t, self.at, self.what = found, 0, what

    def fail(self, expected: str):
        raise SqlError(SYNTAX_ERROR, f"{self.what}: {expected} expected")

    def peek(self, *words: str) -> bool:
        return self.at < len(self.t) and self.t[self.at].is_word(*words)

    def words(self, *words: str) -> None:
        for word in words:
            if not self.peek(word):
                self.fail(word)
            self.at += 1

    def take(self, *words: str) -> bool:
        """True, and past them, when the words come next."""
        if all(self.at + i < len(self.t) and self.t[self.at + i].is_word(w)
               for i, w in enumerate(words)):
            self.at += len(words)
            return True
        return False

    def identifier(self) -> str:
        if self.at >= len(self.t) or self.t[self.at].kind not in ("name", "word"):
            self.fail("a name")
        token = self.t[self.at]
        self.at += 1
        return token.text if token.kind == "name" else token.text.upper()

    def qualified(self, schema: str) -> tuple[str, str]:
        first = self.identifier()
        if self.at < len(self.t) and self.t[self.at] == Token("mark", "."):
            self.at += 1
            return first, self.identifier()
        return schema, first

    def literal(self) -> str:
        if self.at >= len(self.t) or self.t[self.at].kind != "literal":
            self.fail("a string literal")
        self.at += 1
        return self.t[self.at - 1].text

    def mark(self, mark: str) -> None:
        if self.at >= len(self.t) or self.t[self.at] != Token("mark", mark):
            self.fail(repr(mark))
        self.at += 1

    def end(self) -> None:
        if self.at != len(self.t):
            self.fail("the end of the statement")

    @property
    def done(self) -> bool:
        return self.at == len(self.t)


def key_id(text: str) -> bytes:
    """The 16 bytes of a key id written as 32 hexadecimal digits."""
    if not re.fullmatch(r"[0-9A-Fa-f]{32}", text):
        raise SqlError(SYNTAX_ERROR, f"a key id is 32 hexadecimal digits, not {text!r}")
    return bytes.fromhex(text)


def wrapped_key(text: str) -> bytes:
    try:
        value = base64.b64decode(text, validate=True)
    except (binascii.Error, ValueError):
        raise SqlError(SYNTAX_ERROR, "an encrypted column key value is Base64 text") from None
    if len(value) != WRAPPED_KEY_SIZE:
        raise SqlError(SYNTAX_ERROR, f"an encrypted column key value is {WRAPPED_KEY_SIZE} "
                       f"bytes, not {len(value)}")
    return value


def identifier(text: str) -> str:
    return text[1:-1].replace('""', '"') if text.startswith('"') else text.upper()


def quoted(name: str) -> str:
    return '"' + name.replace('"', '""') + '"'
