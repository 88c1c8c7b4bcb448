"""The objects of the repository and their versions, read and written for
the object requests, and their JSON forms in replies.

An object is its (package, name, suffix). Its activated versions are its
history; the highest one is the active version unless it deletes the
object. An inactive version belongs to an owner's workspace.
"""

from .errors import (BAD_REQUEST, DELETION_VERSION, NO_SUCH_OBJECT, NO_SUCH_PACKAGE,
                     NO_VERSION_AT_THAT_TIME, RepositoryError)
from .members import (ACTIVE, HISTORICAL, HISTORICAL_SESSION, INACTIVE, INACTIVE_SESSION,
                      Session, Version)

KEY = "package = ? AND name = ? AND suffix = ?"


def name_of(key) -> str:
    package, name, suffix = key
    return f"{package}/{name}.{suffix}" if suffix else f"{package}/{name}"


def history(db, key) -> list:
    return db.execute(f"SELECT * FROM versions WHERE {KEY} AND kind = 1 ORDER BY version_id",
                      key).fetchall()


def latest(db, key):
    rows = history(db, key)
    return rows[-1] if rows else None


def active(db, key):
    """The active version, None when the object has none (or its last version deleted it)."""
    row = latest(db, key)
    return None if row is None or row["deletion"] else row


def delete_active(db, key, stamp: str, user: str) -> None:
    """Activates a version that deletes the object."""
    db.execute("INSERT INTO versions (package, name, suffix, kind, version_id, deletion, content, "
               "changed_at, changed_by) VALUES (?, ?, ?, 1, ?, 1, x'', ?, ?)",
               (*key, latest(db, key)["version_id"] + 1, stamp, user))


def inactive(db, key, owner: str, workspace: str):
    return db.execute(f"SELECT * FROM versions WHERE {KEY} AND kind = 2 AND owner = ? AND "
                      "workspace = ?", (*key, owner, workspace)).fetchone()


def of_version(db, key, version: Version):
    """The row of that version and its kind; RepositoryError when there is none."""
    if version.kind == ACTIVE:
        row = active(db, key)
    elif version.kind == INACTIVE:
        row = inactive(db, key, version.owner, version.workspace)
    else:
        row = db.execute(f"SELECT * FROM versions WHERE {KEY} AND kind = 1 AND version_id = ?",
                         (*key, version.number)).fetchone()
        if row is not None and row["deletion"]:
            raise RepositoryError(DELETION_VERSION, f"version {version.number} of "
                                  f"{name_of(key)} deletes the object", name_of(key))
    if row is None:
        raise RepositoryError(NO_SUCH_OBJECT, f"no such version of {name_of(key)}", name_of(key))
    return row, version.kind


def at_time(db, key, timestamp: str):
    row = db.execute(f"SELECT * FROM versions WHERE {KEY} AND kind = 1 AND changed_at <= ? "
                     "ORDER BY version_id DESC LIMIT 1", (*key, timestamp)).fetchone()
    if row is None or row["deletion"]:
        raise RepositoryError(NO_VERSION_AT_THAT_TIME, f"{name_of(key)} had no version at "
                              f"{timestamp}", name_of(key))
    return row, HISTORICAL


def in_session(db, key, session: Session):
    """The version a session sees: its owner's inactive one before the
    active one, or the one active at a historical session's time."""
    if session.kind == HISTORICAL_SESSION:
        return at_time(db, key, session.timestamp)
    if session.kind == INACTIVE_SESSION:
        row = inactive(db, key, session.owner, session.workspace)
        if row is not None:
            return row, INACTIVE
    return of_version(db, key, Version(ACTIVE))


def metadata(row, kind: int) -> dict:
    """An inactive version is numbered one above the version it was written
    on (its row keeps that one); the others carry their own number."""
    number = row["version_id"] + 1 if kind == INACTIVE else row["version_id"]
    common = {"version_id": str(number), "type": str(kind)}
    if kind == INACTIVE:
        return {**common, "last_changed_at": row["changed_at"],
                "is_deletion": "true" if row["deletion"] else "false"}
    values = {"activated_at": row["changed_at"], "activated_by": row["changed_by"],
              "object_status": row["object_status"],
              "change_number": change_number(row["change_number"]),
              "released_at": row["released_at"]}
    if kind == HISTORICAL:
        values["is_deletion"] = "true" if row["deletion"] else "false"
    return {**common, **values}


def change_number(change_id: str) -> str:
    """The number of the change a version was activated in: its change id
    (database name, "//", number) keeps it after the "//"."""
    return change_id.rpartition("//")[2]


def version_json(row, kind: int) -> dict:
    if kind == INACTIVE:
        return {"versionType": "2", "owner": row["owner"], "workspace": row["workspace"]}
    if kind == HISTORICAL:
        return {"versionType": "3", "versionNr": str(row["version_id"])}
    return {"versionType": "1"}


def identity(key) -> dict:
    package, name, suffix = key
    return {"package": package, "name": name, "suffix": suffix}


def described(key, row, kind: int) -> dict:
    """The object as a listing or a read names it: with its version and metadata."""
    return {**identity(key), "version": version_json(row, kind), "metadata": metadata(row, kind)}


def text_content(db, suffix: str) -> bool:
    """Whether objects of the suffix carry their content as text (the text
    attachment) rather than bytes (the binary one); unknown suffixes as bytes."""
    row = db.execute("SELECT text_content FROM object_types WHERE extension = ?",
                     (suffix,)).fetchone()
    return bool(row and row[0])


def attachments(db, key, row) -> tuple[bytes, bytes]:
    content = bytes(row["content"])
    return (content, b"") if text_content(db, key[2]) else (b"", content)


def require_package(db, package: str) -> None:
    if db.execute("SELECT 1 FROM packages WHERE package = ?", (package,)).fetchone() is None:
        raise RepositoryError(NO_SUCH_PACKAGE, f"no package {package}", package)


def pattern_sql(pattern: str) -> str:
    """A repository pattern ("*" any text) as a GLOB pattern of SQLite; the
    other characters GLOB knows stand for themselves."""
    special = {"?": "[?]", "[": "[[]", "]": "[]]"}
    return "".join("*" if c == "*" else special.get(c, c) for c in pattern)


def require_text(value, what: str) -> str:
    if not isinstance(value, str):
        raise RepositoryError(BAD_REQUEST, f"{what} is no text", what)
    return value
