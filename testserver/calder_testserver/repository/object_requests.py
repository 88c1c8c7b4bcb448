"""The object requests: reading objects and their metadata, existence,
version numbers, listings, histories and object types, and the writes of
a user's inactive workspace (write, delete, revert, pull, activate)."""

from . import objects as o
from .errors import (BAD_REQUEST, CHANGE_NOT_OPEN, CHANGE_REQUIRED, CONFLICT, DELETION_VERSION,
                     NO_SUCH_CHANGE, NO_SUCH_OBJECT, NO_SUCH_WORKSPACE, NOT_ACTIVATED,
                     RepositoryError)
from .members import (HISTORICAL_SESSION, INACTIVE_SESSION, listed, number,
                      object_key, object_keys, obj, session, text, texts, version)
from .reply import Reply
from .store import fact, next_count

ERROR_SEVERITY, SUMMARY_SEVERITY = "3", "4"
ONE_PHASE, TWO_PHASES, IMPORT_MODE, CHECK_ONLY = "0", "3", "4", "5"  # activation modes


def _content(request, key, row) -> list:
    """The object's attachment pair; text with CR LF line ends when the
    request's winformat is "1"."""
    text_part, binary_part = o.attachments(request.db, key, row)
    if text_part and text(request.body, "winformat", "0") == "1":
        text_part = text_part.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return [(text_part, binary_part)]


def _read(request, with_content: bool) -> Reply:
    body, db = request.body, request.db
    in_session, key = session(body), object_key(obj(body, "object"))
    if in_session.kind == HISTORICAL_SESSION:
        row, kind = o.at_time(db, key, in_session.timestamp)
    else:
        row, kind = o.of_version(db, key, version(obj(body, "version")))
    return Reply({"metadata": o.metadata(row, kind), "version": o.version_json(row, kind)},
                 _content(request, key, row) if with_content else [])


def read_object(request) -> Reply:
    return _read(request, True)


def read_object_metadata(request) -> Reply:
    return _read(request, False)


def read_objects(request) -> Reply:
    in_session = session(request.body)
    successful, failed, pairs = [], [], []
    for entry in listed(request.body, "objects"):
        key = object_key(obj(entry, "object") if isinstance(entry, dict) else entry)
        try:
            row, kind = o.in_session(request.db, key, in_session)
        except RepositoryError as error:
            failed.append({"object": o.identity(key), "error": {
                "error-code": error.code, "error-msg": error.message,
                "error-arg": error.argument}})
            continue
        successful.append(o.described(key, row, kind))
        pairs += _content(request, key, row)
    reply = Reply({"successfulObjects": successful, "errorObjects": failed}, pairs)
    if failed:
        reply.code, reply.message = NO_SUCH_OBJECT, f"{len(failed)} objects could not be read"
    return reply


def exists_object(request) -> Reply:
    key = object_key(obj(request.body, "object"))
    try:
        row, _ = o.in_session(request.db, key, session(request.body))
        found = not row["deletion"]
    except RepositoryError:
        found = False
    return Reply({"exists": "true" if found else "false"})


def number_of_latest_version(request) -> Reply:
    """The number of the latest activated version; -1 for an object that
    has none (never activated: a new object, or one only inactive)."""
    key = object_key(obj(request.body, "object"))
    row = o.latest(request.db, key)
    return Reply({"version": "-1" if row is None else str(row["version_id"])})


def _matching(request, inactive_only: bool) -> list:
    body, db = request.body, request.db
    in_session = session(body)
    package = text(body, "package", "")
    name = text(body, "name")
    suffixes = texts(body, "suffixes", []) or texts(body, "types", [])
    where, values = ["name GLOB ?"], [o.pattern_sql(name)]
    if package:
        where.append("package GLOB ?")
        values.append(o.pattern_sql(package))
    if suffixes:
        where.append("(" + " OR ".join("suffix GLOB ?" for _ in suffixes) + ")")
        values += [o.pattern_sql(s) for s in suffixes]
    if inactive_only or in_session.kind == INACTIVE_SESSION:
        where.append("(kind = 1 OR (kind = 2 AND owner = ? AND workspace = ?))")
        values += [in_session.owner, in_session.workspace]
    else:
        where.append("kind = 1")
    keys = db.execute("SELECT DISTINCT package, name, suffix FROM versions WHERE "
                      + " AND ".join(where) + " ORDER BY package, name, suffix", values)
    found = []
    for key in [tuple(k) for k in keys]:
        try:
            row, kind = o.in_session(db, key, in_session)
        except RepositoryError:
            continue
        if inactive_only and kind != o.INACTIVE:
            continue
        if kind == o.INACTIVE or not row["deletion"]:
            found.append(o.described(key, row, kind))
    return found


def find_objects(request) -> Reply:
    return Reply({"objects": _matching(request, False)})


def list_inactive_objects(request) -> Reply:
    if session(request.body).kind != INACTIVE_SESSION:
        raise RepositoryError(BAD_REQUEST, "inactive objects are listed in an inactive session")
    found = _matching(request, True)
    if not found:
        return Reply({"objects": []}, code=DELETION_VERSION, message="no inactive objects")
    return Reply({"objects": found})


def list_object_types(request) -> Reply:
    design_time = text(request.body, "restrict2DesignTimeOnly") == "1"
    rows = request.db.execute("SELECT * FROM object_types" + (" WHERE is_file = 1" if design_time
                                                               else "") + " ORDER BY object_type")
    return Reply({"objectTypes": [{
        "objectType": r["object_type"], "description": r["description"],
        "fileExtension": r["extension"], "mimeType": r["mime_type"],
        "isFileType": str(r["is_file"]), "useCData": str(r["text_content"]),
        "useBData": str(1 - r["text_content"])} for r in rows]})


def list_history(request) -> Reply:
    """The activated versions of an object; none for one that was only
    written into inactive workspaces so far, an error for one of no version."""
    key = object_key(obj(request.body, "object"))
    rows = o.history(request.db, key)
    if not rows and request.db.execute(f"SELECT 1 FROM versions WHERE {o.KEY}", key).fetchone() \
            is None:
        raise RepositoryError(NO_SUCH_OBJECT, f"no object {o.name_of(key)}", o.name_of(key))
    return Reply({"history": [{"activateAt": r["changed_at"], "activatedBy": r["changed_by"],
                               "versionId": str(r["version_id"]),
                               "isDeletion": "1" if r["deletion"] else "0"} for r in rows]})


def _inactive_session(body):
    in_session = session(body)
    if in_session.kind != INACTIVE_SESSION:
        raise RepositoryError(BAD_REQUEST, "the request needs an inactive session", "session")
    return in_session


def written_on(request, key) -> int:
    """The version the client's copy is based on, from the metadata it sends
    with a write or deletion: an active or historical version's own number,
    an inactive version's number less one (0: a new object). A request
    that sends none writes on what the session's inactive version was
    written on, or else on the latest version."""
    metadata = request.body.get("metadata")
    if not isinstance(metadata, dict) or "version_id" not in metadata:
        in_session = session(request.body)
        mine = o.inactive(request.db, key, in_session.owner, in_session.workspace)
        if mine is not None:
            return mine["version_id"]
        latest = o.latest(request.db, key)
        return 0 if latest is None else latest["version_id"]
    base = number(text(metadata, "version_id"))
    if text(metadata, "type", "1") == "2":
        base -= 1
    return max(base, 0)


def put_inactive(db, store, key, owner, workspace, content: bytes, deletion: bool,
                 base: int | None = None) -> None:
    """The owner's inactive version of the object, written on version base
    (the latest one when None), replacing the one the workspace had."""
    o.require_package(db, key[0])
    if base is None:
        latest = o.latest(db, key)
        base = 0 if latest is None else latest["version_id"]
    db.execute("DELETE FROM versions WHERE package = ? AND name = ? AND suffix = ? AND kind = 2 "
               "AND owner = ? AND workspace = ?", (*key, owner, workspace))
    db.execute("INSERT INTO versions (package, name, suffix, kind, owner, workspace, version_id, "
               "deletion, content, changed_at, changed_by) VALUES "
               "(?, ?, ?, 2, ?, ?, ?, ?, ?, ?, ?)",
               (*key, owner, workspace, base, int(deletion), content, store.now(), owner))


def write_object(request) -> Reply:
    in_session = _inactive_session(request.body)
    key = object_key(obj(request.body, "object"))
    message = request.message
    if o.text_content(request.db, key[2]):
        content = next((t for t in message.texts if t), b"")
    else:
        content = next((b for b in message.binaries if b), b"")
    put_inactive(request.db, request.store, key, in_session.owner, in_session.workspace,
                 content, False, written_on(request, key))
    row = o.inactive(request.db, key, in_session.owner, in_session.workspace)
    return Reply({"metadata": o.metadata(row, o.INACTIVE)})


def delete_object(request) -> Reply:
    in_session = _inactive_session(request.body)
    key = object_key(obj(request.body, "object"))
    db = request.db
    if o.active(db, key) is not None:
        put_inactive(db, request.store, key, in_session.owner, in_session.workspace, b"", True,
                     written_on(request, key))
        return Reply({"isReverted": "0"})
    if o.inactive(db, key, in_session.owner, in_session.workspace) is None:
        raise RepositoryError(NO_SUCH_OBJECT, f"no object {o.name_of(key)}", o.name_of(key))
    _drop_inactive(db, key, in_session.owner, in_session.workspace)
    return Reply({"isReverted": "1"})


def _drop_inactive(db, key, owner, workspace) -> None:
    db.execute("DELETE FROM versions WHERE package = ? AND name = ? AND suffix = ? AND kind = 2 "
               "AND owner = ? AND workspace = ?", (*key, owner, workspace))


def _require_inactive(db, keys, owner, workspace) -> list:
    rows = []
    for key in keys:
        row = o.inactive(db, key, owner, workspace)
        if row is None:
            raise RepositoryError(NO_SUCH_OBJECT, f"{o.name_of(key)} has no inactive version "
                                  f"of {owner} in workspace {workspace!r}", o.name_of(key))
        rows.append(row)
    return rows


def revert_objects(request) -> Reply:
    in_session = _inactive_session(request.body)
    keys = object_keys(request.body, "objList")
    _require_inactive(request.db, keys, in_session.owner, in_session.workspace)
    for key in keys:
        _drop_inactive(request.db, key, in_session.owner, in_session.workspace)
    return Reply()


def pull_inactive_objects(request) -> Reply:
    """Moves the inactive versions of the objects from the named user's
    workspace into the session's, each written on the version it was."""
    in_session = _inactive_session(request.body)
    keys = object_keys(request.body, "objList")
    user, workspace = text(request.body, "user"), text(request.body, "workspace")
    if (user, workspace) == (in_session.owner, in_session.workspace):
        _require_inactive(request.db, keys, user, workspace)
        return Reply()
    for key, row in zip(keys, _require_inactive(request.db, keys, user, workspace)):
        put_inactive(request.db, request.store, key, in_session.owner, in_session.workspace,
                     bytes(row["content"]), bool(row["deletion"]), row["version_id"])
        _drop_inactive(request.db, key, user, workspace)
    return Reply()


def check_result(key, code: str, message: str, severity: str, timestamp: str) -> dict:
    return {"object": o.identity(key), "error-code": code, "error-msg": message,
            "location": "", "severity": severity, "timestamp": timestamp}


def open_change(db, change_id: str):
    row = db.execute("SELECT status FROM changes WHERE change_id = ?", (change_id,)).fetchone()
    if row is None:
        raise RepositoryError(NO_SUCH_CHANGE, f"no change {change_id}", change_id)
    if row["status"] != 1:
        raise RepositoryError(CHANGE_NOT_OPEN, f"change {change_id} is not open", change_id)


def _faults(db, key, owner: str, workspace: str) -> tuple[str, str] | None:
    """Why the object's inactive version cannot be activated: (code, text)."""
    row = o.inactive(db, key, owner, workspace)
    if row is None:
        return NO_SUCH_OBJECT, f"{o.name_of(key)} has no inactive version"
    latest = o.latest(db, key)
    if latest is not None and row["version_id"] < latest["version_id"]:
        return CONFLICT, (f"{o.name_of(key)} was written on version {row['version_id']}, "
                          f"version {latest['version_id']} was activated since")
    return None


def activate(db, store, keys, owner: str, workspace: str, change_id: str,
             mode: str = ONE_PHASE) -> tuple[str, list]:
    """Activates the owner's inactive versions of the objects: the activation
    id and the check results. An object without an inactive version, or
    whose version was written on an older one than the active one (a
    conflict), is an error: RepositoryError with the check results, nothing
    activated; in the import mode the others are activated all the same."""
    stamp = store.now()
    faults = {k: f for k in keys if (f := _faults(db, k, owner, workspace)) is not None}
    results = [check_result(k, code, message, ERROR_SEVERITY, stamp)
               for k, (code, message) in faults.items()]
    if faults and mode != IMPORT_MODE:
        results.append(check_result(("", "", ""), NOT_ACTIVATED, "activation failed: "
                                    f"{len(faults)} errors", SUMMARY_SEVERITY, stamp))
        raise RepositoryError(NOT_ACTIVATED, "activation failed", checkResults=results,
                              activationID="")
    keys = [k for k in keys if k not in faults]
    tracking = fact(db, "change_tracking") == "enabled"
    if tracking:
        if not change_id:
            raise RepositoryError(CHANGE_REQUIRED, "change tracking is on: name an open change")
        open_change(db, change_id)
    elif change_id:
        open_change(db, change_id)
    activation = str(next_count(db, "activations"))
    for key in keys:
        row = o.inactive(db, key, owner, workspace)
        latest = o.latest(db, key)
        db.execute("INSERT INTO versions (package, name, suffix, kind, version_id, deletion, "
                   "content, changed_at, changed_by, object_status, change_number) VALUES "
                   "(?, ?, ?, 1, ?, ?, ?, ?, ?, '0', ?)",
                   (*key, 1 if latest is None else latest["version_id"] + 1, row["deletion"],
                    row["content"], stamp, owner, change_id))
        _drop_inactive(db, key, owner, workspace)
        if change_id:
            db.execute("INSERT OR IGNORE INTO change_entries VALUES (?, ?, ?, ?)",
                       (change_id, *key))
    summary = check_result(("", "", ""), NOT_ACTIVATED if faults else "0",
                           f"{len(keys)} objects activated, {len(faults)} errors",
                           SUMMARY_SEVERITY, stamp)
    return activation, results + [summary]


def activate_objects(request) -> Reply:
    in_session = _inactive_session(request.body)
    keys = object_keys(request.body, "objList")
    mode = text(request.body, "activationMode")
    if mode not in (ONE_PHASE, TWO_PHASES, IMPORT_MODE, CHECK_ONLY):
        raise RepositoryError(BAD_REQUEST, f"activation mode {mode!r}: 0, 3, 4 or 5",
                              "activationMode")
    change_id = text(request.body, "changeID", "")
    activation, results = activate(request.db, request.store, keys, in_session.owner,
                                   in_session.workspace, change_id, mode)
    request.rollback = mode == CHECK_ONLY
    failed = any(r["severity"] == ERROR_SEVERITY for r in results)
    return Reply({"activationID": activation, "checkResults": results, "changeID": change_id},
                 code=NOT_ACTIVATED if failed else "0",
                 message="activated with errors" if failed else "")


def list_inactive_workspaces(request) -> Reply:
    """The inactive workspaces of the users the pattern names ("*" any
    text), user names matched without regard to case."""
    session(request.body)
    user = text(request.body, "user", "") or "*"
    rows = request.db.execute("SELECT DISTINCT owner, workspace FROM versions WHERE kind = 2 AND "
                              "upper(owner) GLOB upper(?) ORDER BY owner, workspace",
                              (o.pattern_sql(user),))
    return Reply({"workspaces": [{"user": r["owner"], "workspace": r["workspace"]}
                                 for r in rows]})


def delete_inactive_workspace(request) -> Reply:
    session(request.body)
    user, workspace = text(request.body, "user"), text(request.body, "workspace")
    gone = request.db.execute("DELETE FROM versions WHERE kind = 2 AND owner = ? AND "
                              "workspace = ?", (user, workspace)).rowcount
    if not gone:
        raise RepositoryError(NO_SUCH_WORKSPACE, f"{user} has no inactive workspace "
                              f"{workspace!r}", workspace)
    return Reply()


