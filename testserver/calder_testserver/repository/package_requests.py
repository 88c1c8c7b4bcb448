"""The package requests: create, delete, exists, list, list the roots,
read and update. A package's fourteen attributes travel as texts under
the names of the columns of the table packages."""

from . import objects as o
from .errors import (NO_SUCH_PACKAGE, PACKAGE_EXISTS, PACKAGE_NOT_EMPTY, RepositoryError)
from .members import flag, text
from .reply import Reply
from .store import fact

ATTRIBUTES = ("package", "src_system", "description", "responsible", "orig_lang", "structural",
              "delivery_unit", "du_vendor", "transportable", "content", "text_collection",
              "text_status", "text_terminology_domain", "hints_for_translation")
_CREATED = ("package", "description", "responsible", "orig_lang", "structural",
            "delivery_unit", "du_vendor", "text_collection", "text_status",
            "text_terminology_domain", "hints_for_translation")


def package_record(row) -> dict:
    return {name: row[name] for name in ATTRIBUTES}


def _row(db, package: str):
    row = db.execute("SELECT * FROM packages WHERE package = ?", (package,)).fetchone()
    if row is None:
        raise RepositoryError(NO_SUCH_PACKAGE, f"no package {package}", package)
    return row


def insert_package(db, values: dict) -> None:
    db.execute(f"INSERT INTO packages ({', '.join(ATTRIBUTES)}) VALUES "
               f"({', '.join('?' * len(ATTRIBUTES))})", [values.get(a, "") for a in ATTRIBUTES])


def create_package(request) -> Reply:
    body, db = request.body, request.db
    values = {name: text(body, name) for name in _CREATED}
    package = values["package"]
    if not package or any(not part for part in package.split(".")):
        raise RepositoryError("40001", f"{package!r} is no package name", package)
    if db.execute("SELECT 1 FROM packages WHERE package = ?", (package,)).fetchone():
        raise RepositoryError(PACKAGE_EXISTS, f"package {package} exists", package)
    parent = package.rpartition(".")[0]
    if parent and flag(body, "inherit"):
        inherited = _row(db, parent)
        for name in ATTRIBUTES[1:]:
            values[name] = values.get(name) or inherited[name]
    values.setdefault("src_system", "")
    insert_package(db, values)
    return Reply()


def delete_package(request) -> Reply:
    """Deletes an empty package; recursively, the package with its
    sub-packages and their objects (a deletion version each). Inactive
    versions in them refuse it unless ignoreInactiveObjects is "1"."""
    body, db = request.body, request.db
    package = text(body, "package")
    _row(db, package)
    recursively, ignore_inactive = flag(body, "recursively"), flag(body, "ignoreInactiveObjects")
    below = [r[0] for r in db.execute("SELECT package FROM packages WHERE package GLOB ?",
                                      (o.pattern_sql(package) + ".*",))]
    if below and not recursively:
        raise RepositoryError(PACKAGE_NOT_EMPTY, f"package {package} has sub-packages", package)
    doomed = []
    for name in [package] + below:
        keys = [tuple(k) for k in db.execute("SELECT DISTINCT package, name, suffix FROM versions "
                                             "WHERE package = ? AND kind = 1", (name,))]
        doomed += [k for k in keys if o.active(db, k) is not None]
        if doomed and not recursively:
            raise RepositoryError(PACKAGE_NOT_EMPTY, f"package {name} holds objects", name)
        if not ignore_inactive and db.execute("SELECT 1 FROM versions WHERE package = ? AND "
                                              "kind = 2", (name,)).fetchone():
            raise RepositoryError(PACKAGE_NOT_EMPTY, f"package {name} holds inactive objects",
                                  name)
    for key in doomed:
        o.delete_active(db, key, request.store.now(), fact(db, "user"))
    for name in [package] + below:
        db.execute("DELETE FROM packages WHERE package = ?", (name,))
        db.execute("DELETE FROM versions WHERE package = ? AND kind = 2", (name,))
    return Reply()


def exists_package(request) -> Reply:
    found = request.db.execute("SELECT 1 FROM packages WHERE package = ?",
                               (text(request.body, "package"),)).fetchone()
    return Reply({"exists": "true" if found else "false"})


def list_packages(request) -> Reply:
    """The packages whose attributes match the patterns sent ("*" any
    text, the empty text only the empty value; an attribute not sent, and
    the empty package pattern, select every package)."""
    where, values = [], []
    for name in ATTRIBUTES:
        pattern = text(request.body, name, "*")
        if name == "package" and not pattern:
            continue
        if pattern != "*":
            where.append(f"{name} GLOB ?")
            values.append(o.pattern_sql(pattern))
    rows = request.db.execute("SELECT package FROM packages" + (
        " WHERE " + " AND ".join(where) if where else "") + " ORDER BY package", values)
    return Reply({"packages": [{"package": r[0]} for r in rows]})


def list_root_packages(request) -> Reply:
    rows = request.db.execute("SELECT package FROM packages WHERE instr(package, '.') = 0 "
                              "ORDER BY package")
    return Reply({"rootPackages": [{"package": r[0]} for r in rows]})


def read_package(request) -> Reply:
    return Reply(package_record(_row(request.db, text(request.body, "package"))))


def update_package(request) -> Reply:
    """Every attribute takes the value sent, the empty text included (the
    client sends the stored value of each attribute it keeps)."""
    body, db = request.body, request.db
    values = {name: text(body, name) for name in ATTRIBUTES}
    _row(db, values["package"])
    changed = {name: value for name, value in values.items() if name != "package"}
    db.execute(f"UPDATE packages SET {', '.join(f'{n} = ?' for n in changed)} WHERE "
               "package = ?", [*changed.values(), values["package"]])
    return Reply()
