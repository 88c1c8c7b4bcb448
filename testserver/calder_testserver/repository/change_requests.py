"""The change-tracking requests: changes with their entries (the objects
activated in them) and contributors, their search, release, merge and
moves, and the repository's change-tracking switch (set "on" or "off", its status
"enabled" or "disabled").

A change id is the database name, "//" and the change's number. Change
status: 1 open, 2 released; contributor status: 1 open, 2 validated.
"""

from . import objects as o
from .errors import (BAD_REQUEST, CHANGE_NOT_OPEN, NO_CHANGES, NO_SUCH_CHANGE,
                     NO_SUCH_CONTRIBUTOR, RepositoryError)
from .members import flag, listed, number, obj, object_key, object_keys, text, texts
from .object_requests import open_change
from .reply import Reply
from .store import fact, next_count, set_fact

OPEN, RELEASED = 1, 2
VALIDATED = 2


def change_record(db, row) -> dict:
    change_id = row["change_id"]
    entries = db.execute("SELECT package, name, suffix FROM change_entries WHERE change_id = ? "
                         "ORDER BY package, name, suffix", (change_id,))
    contributors = db.execute("SELECT * FROM contributors WHERE change_id = ? ORDER BY user",
                              (change_id,))
    return {"changeID": change_id, "status": str(row["status"]),
            "description": row["description"], "createdAt": row["created_at"],
            "createdBy": row["created_by"], "releasedAt": row["released_at"],
            "releasedBy": row["released_by"],
            "entries": [o.identity(tuple(e)) for e in entries],
            "contributors": [{"user": c["user"], "status": str(c["status"]),
                              "description": c["description"],
                              "validatedAt": c["validated_at"]} for c in contributors]}


def _change(db, change_id: str):
    row = db.execute("SELECT * FROM changes WHERE change_id = ?", (change_id,)).fetchone()
    if row is None:
        raise RepositoryError(NO_SUCH_CHANGE, f"no change {change_id}", change_id)
    return row


def _contributor(db, change_id: str, user: str) -> None:
    if db.execute("SELECT 1 FROM contributors WHERE change_id = ? AND user = ?",
                  (change_id, user)).fetchone() is None:
        raise RepositoryError(NO_SUCH_CONTRIBUTOR, f"{user} contributes nothing to {change_id}",
                              user)


def create_change(request) -> Reply:
    db = request.db
    description = text(request.body, "description")
    database, user = fact(db, "database_name"), fact(db, "user")
    count = next_count(db, "changes")
    change_id = f"{database}//{count}"
    db.execute("INSERT INTO changes (change_id, src_system, change_number, status, description, "
               "created_at, created_by) VALUES (?, ?, ?, 1, ?, ?, ?)",
               (change_id, database, count, description, request.store.now(), user))
    db.execute("INSERT INTO contributors (change_id, user, status) VALUES (?, ?, 1)",
               (change_id, user))
    return Reply({"changeID": change_id})


def delete_change(request) -> Reply:
    change_id = text(request.body, "changeID")
    open_change(request.db, change_id)
    for table in ("changes", "change_entries", "contributors"):
        request.db.execute(f"DELETE FROM {table} WHERE change_id = ?", (change_id,))
    return Reply()


def edit_description(request) -> Reply:
    change_id = text(request.body, "changeID")
    open_change(request.db, change_id)
    request.db.execute("UPDATE changes SET description = ? WHERE change_id = ?",
                       (text(request.body, "description"), change_id))
    return Reply()


def _set_contributor(request, user_member: str, open_only: bool, **columns) -> Reply:
    """Sets columns of a contributor of the request's change; the column
    names are this module's own."""
    change_id, user = text(request.body, "changeID"), text(request.body, user_member)
    if open_only:
        open_change(request.db, change_id)
    else:
        _change(request.db, change_id)
    _contributor(request.db, change_id, user)
    request.db.execute(f"UPDATE contributors SET {', '.join(f'{c} = ?' for c in columns)} "
                       "WHERE change_id = ? AND user = ?", (*columns.values(), change_id, user))
    return Reply()


def edit_contributor_comment(request) -> Reply:
    return _set_contributor(request, "contributor", False,
                            description=text(request.body, "comment"))


def add_contributor(request) -> Reply:
    change_id, user = text(request.body, "changeID"), text(request.body, "contributor")
    open_change(request.db, change_id)
    request.db.execute("INSERT OR IGNORE INTO contributors (change_id, user, status) VALUES "
                       "(?, ?, 1)", (change_id, user))
    return Reply()


def remove_contributor(request) -> Reply:
    change_id, user = text(request.body, "changeID"), text(request.body, "contributor")
    open_change(request.db, change_id)
    _contributor(request.db, change_id, user)
    request.db.execute("DELETE FROM contributors WHERE change_id = ? AND user = ?",
                       (change_id, user))
    return Reply()


_FILTERS = {  # member: a condition on a change row c
    "changeID": "c.change_id GLOB ?", "srcSystem": "c.src_system GLOB ?",
    "changeNumber": "c.change_number = ?", "changeStatus": "c.status = ?",
    "contributor": "EXISTS (SELECT 1 FROM contributors k WHERE k.change_id = c.change_id AND "
                   "k.user GLOB ?)",
    "contributionStatus": "EXISTS (SELECT 1 FROM contributors k WHERE k.change_id = "
                          "c.change_id AND k.status = ?)",
    "createdBy": "c.created_by GLOB ?", "releasedFrom": "c.released_at >= ?",
    "releasedTo": "c.released_at <> '' AND c.released_at <= ?",
}
_NUMERIC = frozenset({"changeNumber", "changeStatus", "contributionStatus"})


def find_changes(request) -> Reply:
    given = obj(request.body, "filter")
    where, values = [], []
    for member, condition in _FILTERS.items():
        if member in given:
            value = text(given, member)
            where.append(condition)
            values.append(number(value) if member in _NUMERIC else
                          value if member.startswith("released") else o.pattern_sql(value))
    rows = request.db.execute("SELECT * FROM changes c" + (
        " WHERE " + " AND ".join(where) if where else "") + " ORDER BY change_number",
        values).fetchall()
    changes = [change_record(request.db, r) for r in rows]
    if not changes:
        return Reply({"changes": []}, code=NO_CHANGES, message="no changes found")
    return Reply({"changes": changes})


def affected_changes(request) -> Reply:
    keys = object_keys(request.body, "objects")
    found = {}
    for key in keys:
        for row in request.db.execute(
                "SELECT c.* FROM changes c JOIN change_entries e USING (change_id) WHERE "
                "e.package = ? AND e.name = ? AND e.suffix = ? AND c.status = 1", key):
            found[row["change_id"]] = row
    return Reply({"changes": [change_record(request.db, r) for r in found.values()]})


def tracking_status(request) -> Reply:
    return Reply({"status": fact(request.db, "change_tracking")})


def toggle_tracking(request) -> Reply:
    status = text(request.body, "status")
    if status not in ("on", "off"):
        raise RepositoryError(BAD_REQUEST, f"change tracking status {status!r}: on or off",
                              "status")
    if status == "off" and not flag(request.body, "ignoreOpenChanges") and request.db.execute(
            "SELECT 1 FROM changes WHERE status = 1").fetchone():
        raise RepositoryError(CHANGE_NOT_OPEN, "open changes remain; ignore them to switch "
                              "change tracking off", "ignoreOpenChanges")
    set_fact(request.db, "change_tracking", "enabled" if status == "on" else "disabled")
    return Reply()


def _source_and_target(request) -> tuple[str, str]:
    source = text(request.body, "sourceChangeID")
    target = text(request.body, "targetChangeID")
    open_change(request.db, source)
    open_change(request.db, target)
    if source == target:
        raise RepositoryError(BAD_REQUEST, "source and target are the same change", source)
    return source, target


def merge_changes(request) -> Reply:
    source, target = _source_and_target(request)
    db = request.db
    db.execute("INSERT OR IGNORE INTO change_entries SELECT ?, package, name, suffix FROM "
               "change_entries WHERE change_id = ?", (target, source))
    db.execute("INSERT OR IGNORE INTO contributors SELECT ?, user, status, description, "
               "validated_at FROM contributors WHERE change_id = ?", (target, source))
    for table in ("changes", "change_entries", "contributors"):
        db.execute(f"DELETE FROM {table} WHERE change_id = ?", (source,))
    return Reply()


def move_entries(request) -> Reply:
    source, target = _source_and_target(request)
    for key in [object_key(v) for v in listed(request.body, "objects")]:
        moved = request.db.execute("DELETE FROM change_entries WHERE change_id = ? AND "
                                   "package = ? AND name = ? AND suffix = ?",
                                   (source, *key)).rowcount
        if not moved:
            raise RepositoryError(NO_SUCH_CHANGE, f"{o.name_of(key)} is no entry of {source}",
                                  o.name_of(key))
        request.db.execute("INSERT OR IGNORE INTO change_entries VALUES (?, ?, ?, ?)",
                           (target, *key))
    return Reply()


def read_changes(request) -> Reply:
    return Reply({"changes": [change_record(request.db, _change(request.db, change_id))
                              for change_id in texts(request.body, "changeIDs")]})


def release_change(request) -> Reply:
    change_id = text(request.body, "changeID")
    open_change(request.db, change_id)
    now = request.store.now()
    request.db.execute("UPDATE changes SET status = 2, released_at = ?, released_by = ? WHERE "
                       "change_id = ?", (now, fact(request.db, "user"), change_id))
    # The versions activated in the change are released with it.
    request.db.execute("UPDATE versions SET released_at = ? WHERE kind = 1 AND change_number = ?",
                       (now, change_id))
    return Reply()


def validate_contribution(request) -> Reply:
    return _set_contributor(request, "user", True, status=VALIDATED,
                            description=text(request.body, "comment"),
                            validated_at=request.store.now())
