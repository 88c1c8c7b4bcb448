"""The delivery-unit requests: create, read, update, delete and list the
units, their export (whole or as a patch of a time span, and their
language texts) into an archive (archive.py), the import of archives and
the undeployment of a unit's content."""

from . import objects as o
from .archive import archive_bytes, archived_object, read_archive
from .errors import (BAD_REQUEST, DELIVERY_UNIT_EXISTS, INACTIVE_VERSIONS_KEPT,
                     NO_SUCH_DELIVERY_UNIT, NOT_ACTIVATED, RepositoryError)
from .members import INACTIVE_SESSION, flag, session, text, texts
from .object_requests import activate, put_inactive
from .package_requests import ATTRIBUTES, insert_package, package_record
from .reply import Reply
from .store import fact

FIELDS = ("name", "vendor", "caption", "responsible", "version", "version_sp",
          "version_patch", "lastUpdate", "ctlgID", "sp_CTLG_ID", "compath")
_COLUMNS = dict(zip(FIELDS, ("name", "vendor", "caption", "responsible", "version",
                             "version_sp", "version_patch", "last_update", "ctlg_id",
                             "sp_ctlg_id", "compath")))
DELIVERY_UNIT, PATCH, LANGUAGES = "1", "3", "4"
EXPORT_VERSION = "2"


def unit_record(row) -> dict:
    return {field: row[column] for field, column in _COLUMNS.items()}


def _unit(db, name: str, vendor: str):
    row = db.execute("SELECT * FROM delivery_units WHERE name = ? AND vendor = ?",
                     (name, vendor)).fetchone()
    if row is None:
        raise RepositoryError(NO_SUCH_DELIVERY_UNIT, f"no delivery unit {name} of {vendor!r}",
                              name)
    return row


def _named(request, name="name", vendor="vendor"):
    return _unit(request.db, text(request.body, name), text(request.body, vendor))


def create_unit(request) -> Reply:
    values = {f: text(request.body, f) for f in FIELDS if f != "lastUpdate"}
    values["lastUpdate"] = request.store.now()
    if request.db.execute("SELECT 1 FROM delivery_units WHERE name = ? AND vendor = ?",
                          (values["name"], values["vendor"])).fetchone():
        raise RepositoryError(DELIVERY_UNIT_EXISTS, f"delivery unit {values['name']} exists",
                              values["name"])
    if not values["name"]:
        raise RepositoryError(BAD_REQUEST, "a delivery unit needs a name", "name")
    request.db.execute(f"INSERT INTO delivery_units ({', '.join(_COLUMNS.values())}) VALUES "
                       f"({', '.join('?' * len(FIELDS))})", [values[f] for f in FIELDS])
    return Reply()


def update_unit(request) -> Reply:
    values = {f: text(request.body, f) for f in FIELDS}
    _unit(request.db, values["name"], values["vendor"])
    values["lastUpdate"] = values["lastUpdate"] or request.store.now()
    changed = FIELDS[2:]
    columns = ", ".join(f"{_COLUMNS[f]} = ?" for f in changed)
    request.db.execute(f"UPDATE delivery_units SET {columns} WHERE name = ? AND vendor = ?",
                       [values[f] for f in changed] + [values["name"], values["vendor"]])
    return Reply()


def delete_unit(request) -> Reply:
    row = _named(request)
    request.db.execute("DELETE FROM delivery_units WHERE name = ? AND vendor = ?",
                       (row["name"], row["vendor"]))
    request.db.execute("UPDATE packages SET delivery_unit = '', du_vendor = '' WHERE "
                       "delivery_unit = ? AND du_vendor = ?", (row["name"], row["vendor"]))
    return Reply()


def exists_unit(request) -> Reply:
    try:
        _named(request)
        return Reply({"exists": "true"})
    except RepositoryError:
        return Reply({"exists": "false"})


def unit_broken(request) -> Reply:
    """Broken: an object of the unit's packages whose activation failed
    (object status "1" on its active version)."""
    row = _named(request)
    broken = any((active := o.active(request.db, key)) is not None and
                 active["object_status"] == "1"
                 for key in _keys_in(request.db, _packages_of(request.db, row)))
    return Reply({"exists": "true" if broken else "false"})


def get_unit(request) -> Reply:
    return Reply({"deliveryUnit": unit_record(_named(request))})


def list_units(request) -> Reply:
    rows = request.db.execute("SELECT name, vendor FROM delivery_units ORDER BY name, vendor")
    return Reply({"deliveryUnits": [{"name": r[0], "vendor": r[1]} for r in rows]})


def _packages_of(db, row) -> list:
    return db.execute("SELECT * FROM packages WHERE delivery_unit = ? AND du_vendor = ? ORDER BY "
                      "package", (row["name"], row["vendor"])).fetchall()


def _keys_in(db, packages) -> list:
    keys = []
    for package in packages:
        keys += [tuple(k) for k in db.execute(
            "SELECT DISTINCT package, name, suffix FROM versions WHERE package = ? AND kind = 1 "
            "ORDER BY name, suffix", (package["package"],))]
    return keys


def _header(db, store, row, export_type: str, body, languages=()) -> dict:
    header = {"exportType": export_type, "exportVersion": EXPORT_VERSION,
              "exportTime": store.now(), "sourceSystem": fact(db, "database_name"),
              "du_check": text(body, "du_check", ""), "languages": list(languages),
              "deliveryUnit": unit_record(row)}
    for bound in ("tst_FROM", "tst_TO"):
        if bound in body:
            header[bound] = text(body, bound)
    return header


def _export(request, patch: bool) -> Reply:
    db, body = request.db, request.body
    row = _named(request, "delivery_unit", "du_vendor")
    text(body, "alias")
    since = text(body, "tst_FROM") if patch else ""
    until = text(body, "tst_TO", "")
    packages = _packages_of(db, row)
    exported, deleted, changes = [], [], set()
    for key in _keys_in(db, packages):
        latest = o.latest(db, key)
        if since and not since <= latest["changed_at"] or until and latest["changed_at"] > until:
            continue
        if latest["change_number"]:
            changes.add(latest["change_number"])
        (deleted if latest["deletion"] else exported).append((key, latest))
    header = _header(db, request.store, row, PATCH if patch else DELIVERY_UNIT, body)
    data = archive_bytes(header, [package_record(p) for p in packages],
                         [archived_object(k, bytes(r["content"]), bool(r["deletion"]))
                          for k, r in exported + deleted])
    summary = {"deliveryUnit": unit_record(row), "export_version": EXPORT_VERSION,
               "export_time": header["exportTime"], "sourceSystem": header["sourceSystem"],
               "packages": [package_record(p) for p in packages],
               "objects": [o.described(k, r, o.ACTIVE) for k, r in exported],
               "deletedObjects": [o.identity(k) for k, _ in deleted],
               "changes": sorted(changes)}
    return Reply({"exportSummary": summary}, [(b"", data)])


def export_whole_unit(request) -> Reply:
    return _export(request, False)


def export_unit_patch(request) -> Reply:
    return _export(request, True)


def export_languages(request) -> Reply:
    row = _named(request, "delivery_unit", "du_vendor")
    text(request.body, "alias")
    languages = texts(request.body, "languages")
    header = _header(request.db, request.store, row, LANGUAGES, request.body, languages)
    return Reply({}, [(b"", archive_bytes(header, [], []))])


def _inactive(request):
    in_session = session(request.body)
    if in_session.kind != INACTIVE_SESSION:
        raise RepositoryError(BAD_REQUEST, "an import runs in an inactive session", "session")
    return in_session


def _import_one(request, in_session, data: bytes, name: str, counts: dict) -> dict:
    """Writes an archive's packages and objects as inactive versions of the
    session, in place of (and counted as reverting) the session's inactive
    versions of them with forceRemove "1", refused without; its header."""
    db = request.db
    archive = read_archive(data, name)
    if archive["header"].get("exportType") == LANGUAGES:
        raise RepositoryError(BAD_REQUEST, f"{name} holds language texts", name)
    for package in archive["packages"]:
        if isinstance(package, dict) and not db.execute(
                "SELECT 1 FROM packages WHERE package = ?", (package.get("package"),)).fetchone():
            insert_package(db, {a: str(package.get(a, "")) for a in ATTRIBUTES})
    for entry in archive["objects"]:
        deletion = entry.get("deletion") == "1"
        if deletion and o.active(db, entry["key"]) is None:
            continue
        if entry["key"] not in counts["keys"] and o.inactive(
                db, entry["key"], in_session.owner, in_session.workspace) is not None:
            if not counts["forceRemove"]:
                name_of = o.name_of(entry["key"])
                raise RepositoryError(INACTIVE_VERSIONS_KEPT, f"{name_of} has an inactive "
                                      "version in the workspace (forceRemove 0)", name_of)
            counts["revertCount"] += 1
        put_inactive(db, request.store, entry["key"], in_session.owner, in_session.workspace,
                     entry["bytes"], deletion)
        counts["deleteCount" if deletion else "importCount"] += 1
        if entry["key"] not in counts["keys"]:  # archives of one call may share objects
            counts["keys"].append(entry["key"])
    return archive["header"]


def _run_import(request, files: list[tuple[str, bytes]]) -> tuple[dict, list, dict]:
    body = request.body
    in_session = _inactive(request)
    text(body, "determineXrefs")
    mode = text(body, "activationMode")
    counts = {"revertCount": 0, "importCount": 0, "deleteCount": 0, "keys": [],
              "forceRemove": flag(body, "forceRemove")}
    headers = [_import_one(request, in_session, data, name, counts) for name, data in files]
    activation, results = "", []
    if flag(body, "autoActivate") and counts["keys"]:
        try:
            activation, results = activate(request.db, request.store, counts["keys"],
                                           in_session.owner, in_session.workspace, "", mode)
        except RepositoryError as error:
            raise RepositoryError(NOT_ACTIVATED, error.message, **error.payload) from None
    summary = {"revertCount": str(counts["revertCount"]), "importCount": str(counts["importCount"]),
               "activateCount": str(len(counts["keys"]) if activation else 0),
               "deleteCount": str(counts["deleteCount"]), "changeID": ""}
    return {"activationID": activation, "checkResults": results}, headers, summary


def _only_test(request) -> bool:
    return text(request.body, "onlyTestImport") == "1"


def import_file(request) -> Reply:
    name = text(request.body, "filename")
    data = next((b for b in request.message.binaries if b), b"")
    members, headers, summary = _run_import(request, [(name, data)])
    request.rollback = _only_test(request)
    return Reply({**members, "importSummary": {**summary, "header": headers[0]}})


def import_files(request) -> Reply:
    names = texts(request.body, "fileList")
    contents = [b for b in request.message.binaries]
    if len(contents) != len(names):
        raise RepositoryError(BAD_REQUEST, f"{len(names)} files named, {len(contents)} "
                              "attached", "fileList")
    members, headers, summary = _run_import(request, list(zip(names, contents)))
    request.rollback = _only_test(request)
    return Reply({**members, "importSummary": {**summary, "headers": headers}})


def import_languages(request) -> Reply:
    _inactive(request)
    name = text(request.body, "filename")
    archive = read_archive(next((b for b in request.message.binaries if b), b""), name)
    if archive["header"].get("exportType") != LANGUAGES:
        raise RepositoryError(BAD_REQUEST, f"{name} holds no language texts", name)
    request.rollback = _only_test(request)
    return Reply({"importLanguageSummary": {"textCount": "0", "importCount": "0",
                                            "packageTextCount": "0",
                                            "header": archive["header"]}})


def undeploy_unit(request) -> Reply:
    """Removes the unit, its packages and their active objects (a deletion
    version each). A package of the unit that has sub packages of no unit
    or of another one stays, as a package of no unit: it is re-assigned."""
    db = request.db
    in_session = session(request.body)
    row = _named(request, "delivery_unit", "du_vendor")
    packages = _packages_of(db, row)
    own = {p["package"] for p in packages}
    kept = {p["package"] for p in packages if any(
        r[0] not in own for r in db.execute("SELECT package FROM packages WHERE package GLOB ?",
                                            (o.pattern_sql(p["package"]) + ".*",)))}
    deleted = 0
    for key in _keys_in(db, packages):
        if o.active(db, key) is not None:
            o.delete_active(db, key, request.store.now(), in_session.owner or fact(db, "user"))
            deleted += 1
    for package in packages:
        if package["package"] in kept:
            db.execute("UPDATE packages SET delivery_unit = '', du_vendor = '' WHERE package = ?",
                       (package["package"],))
        else:
            db.execute("DELETE FROM packages WHERE package = ?", (package["package"],))
    db.execute("DELETE FROM delivery_units WHERE name = ? AND vendor = ?",
               (row["name"], row["vendor"]))
    return Reply({"undeploySummary": {"deletedObjectsCount": str(deleted),
                                      "deletedPackagesCount": str(len(packages) - len(kept)),
                                      "reassignedPackagesCount": str(len(kept))}})
