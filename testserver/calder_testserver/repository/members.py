"""Reading the members of a request's JSON body: every scalar is a text,
the session and the objects are objects of their own.

    text(body, "package")          # RepositoryError 40001 when missing or no text
    session(body) -> Session(kind=2, owner="DEVELOPER", workspace="", timestamp="")
    object_key(body["object"]) -> ("a.b", "name", "suffix")
"""

from dataclasses import dataclass

from .errors import BAD_REQUEST, RepositoryError

ACTIVE_SESSION, INACTIVE_SESSION, HISTORICAL_SESSION = 1, 2, 4
ACTIVE, INACTIVE, HISTORICAL = 1, 2, 3  # version kinds


@dataclass(frozen=True)
class Session:
    kind: int
    owner: str = ""
    workspace: str = ""
    timestamp: str = ""


@dataclass(frozen=True)
class Version:
    kind: int
    owner: str = ""
    workspace: str = ""
    number: int = 0


def text(body: dict, name: str, default: str | None = None) -> str:
    if name not in body:
        if default is not None:
            return default
        raise RepositoryError(BAD_REQUEST, f"the request has no member {name}", name)
    value = body[name]
    if not isinstance(value, str):
        raise RepositoryError(BAD_REQUEST, f"the member {name} is no text", name)
    return value


def flag(body: dict, name: str) -> bool:
    return text(body, name, "0") == "1"


def obj(body: dict, name: str) -> dict:
    value = body.get(name)
    if not isinstance(value, dict):
        raise RepositoryError(BAD_REQUEST, f"the member {name} is no object", name)
    return value


def listed(body: dict, name: str, default: list | None = None) -> list:
    if name not in body and default is not None:
        return default
    value = body.get(name)
    if not isinstance(value, list):
        raise RepositoryError(BAD_REQUEST, f"the member {name} is no list", name)
    return value


def texts(body: dict, name: str, default: list | None = None) -> list[str]:
    values = listed(body, name, default)
    if not all(isinstance(v, str) for v in values):
        raise RepositoryError(BAD_REQUEST, f"the list {name} holds more than texts", name)
    return values


def number(value: str) -> int:
    """The number of a text as the client reads it: leading blanks, a sign, digits."""
    value = value.lstrip(" \t\n\r\f\v")
    sign, digits = 1, ""
    if value[:1] in "+-" and value[:1]:
        sign, value = (-1 if value[0] == "-" else 1), value[1:]
    for character in value:
        if not "0" <= character <= "9":
            break
        digits += character
    return sign * int(digits) if digits else 0


def session(body: dict) -> Session:
    value = obj(body, "session")
    kind = text(value, "sessionType")
    if kind == "1":
        return Session(ACTIVE_SESSION)
    if kind == "2":
        return Session(INACTIVE_SESSION, text(value, "owner"), text(value, "workspace"))
    if kind == "4":
        return Session(HISTORICAL_SESSION, timestamp=text(value, "timestamp"))
    raise RepositoryError(BAD_REQUEST, f"session type {kind!r}: active 1, inactive 2 or "
                          "historical 4", "session")


def version(value: dict) -> Version:
    kind = text(value, "versionType")
    if kind == "1":
        return Version(ACTIVE)
    if kind == "2":
        return Version(INACTIVE, text(value, "owner"), text(value, "workspace"))
    if kind == "3":
        return Version(HISTORICAL, number=number(text(value, "versionNr")))
    raise RepositoryError(BAD_REQUEST, f"version type {kind!r}: active 1, inactive 2 or "
                          "historical 3", "version")


def object_key(value) -> tuple[str, str, str]:
    if not isinstance(value, dict):
        raise RepositoryError(BAD_REQUEST, "an object of the request is no JSON object")
    return text(value, "package"), text(value, "name"), text(value, "suffix")


def object_keys(body: dict, name: str) -> list[tuple[str, str, str]]:
    return [object_key(v) for v in listed(body, name)]
