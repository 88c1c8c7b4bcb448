"""Filling a repository kept in a file (serve --repository-db PATH) from a
test, before the server starts or between its requests: packages, objects
with their activated versions, inactive versions of a user's workspace,
deletions, changes with their entries and contributors, and packages of many
generated files.

    repository = RepositoryFile(path)                  # made and seeded when new
    repository.add_package("calder.big")
    repository.add_object("calder.big", "a.txt", b"one\\n")     # version 1
    repository.add_object("calder.big", "a.txt", b"two\\n")     # version 2
    repository.add_inactive("calder.big", "a.txt", b"mine\\n", owner="OTHER",
                            workspace="their ws")
    files = repository.add_generated_package("calder.big.many", 10_000)
    repository.active_content("calder.big", "a.txt") -> b"two\\n"
    change = repository.add_change("fix", entries=[("calder.big", "a.txt")])
    repository.set_activation("calder.big", "a.txt", object_status="1", change_id=change)

An object's file name is its name, a dot and its suffix ("a.txt"); one
without a dot has the empty suffix. Every change is one transaction.
"""

import contextlib
import datetime
import random

from . import fixtures
from .store import connect

USER = fixtures.USER


def split_file_name(file_name: str) -> tuple[str, str]:
    name, dot, suffix = file_name.rpartition(".")
    return (name, suffix) if dot and name else (file_name, "")


def _now() -> str:
    moment = datetime.datetime.now(datetime.timezone.utc)
    return moment.strftime("%Y-%m-%d %H:%M:%S.") + f"{moment.microsecond:06d}0"


def generated_content(number: int, size: int, package: str = "") -> bytes:
    """The text of generated file number `number`: `size` bytes of lines,
    the first naming the file, so that no two files are alike."""
    head = f"file {number} of {package}\n".encode()
    return (head + _BLOCK[:max(size - len(head), 0)])[:size]


_BLOCK = b"".join(b"line %05d of a generated text file\n" % i for i in range(400))


class RepositoryFile:
    def __init__(self, path: str, content: bool = True):
        """The repository of the file; a new one holds the standard fixtures
        (fixtures.py), or with content=False only the object types."""
        self.path = str(path)
        self._db = connect(self.path, content)

    def close(self) -> None:
        self._db.close()

    @contextlib.contextmanager
    def _transaction(self):
        self._db.execute("BEGIN IMMEDIATE")
        try:
            yield self._db
        except BaseException:
            self._db.execute("ROLLBACK")
            raise
        self._db.execute("COMMIT")

    # ------------------------------------------------------------ writing

    def add_package(self, package: str, description: str = "", delivery_unit: str = "",
                    vendor: str = "", responsible: str = USER) -> None:
        with self._transaction() as db:
            db.execute(f"INSERT INTO packages VALUES ({', '.join('?' * 14)})",
                       (package, fixtures.DATABASE_NAME, description, responsible, "en", "0",
                        delivery_unit, vendor, "1", "1", "", "", "", ""))

    def add_delivery_unit(self, name: str, vendor: str = fixtures.CONTENT_VENDOR,
                          caption: str = "") -> None:
        with self._transaction() as db:
            db.execute(f"INSERT INTO delivery_units VALUES ({', '.join('?' * 11)})",
                       (name, vendor, caption, USER, "1", "0", "0", _now(), "", "", ""))

    def add_object(self, package: str, file_name: str, content: bytes | str,
                   by: str = USER) -> int:
        """Activates a new version of the object (1 for a new one); its number."""
        return self._add_version(package, file_name, content, by, deletion=False)

    def set_activation(self, package: str, file_name: str, object_status: str = "",
                       change_id: str = "", released_at: str = "") -> None:
        """The status of the object's latest activated version ("1": its
        activation failed), the change it was activated in and that
        change's release time."""
        name, suffix = split_file_name(file_name)
        with self._transaction() as db:
            db.execute("UPDATE versions SET object_status = ?, change_number = ?, released_at = ?"
                       " WHERE package = ? AND name = ? AND suffix = ? AND kind = 1 AND"
                       " version_id = ?", (object_status, change_id, released_at, package, name,
                                           suffix, self._latest(db, package, name, suffix)))

    def add_change(self, description: str, status: int = 1, entries=(),
                   contributors=(USER,)) -> str:
        """A change of status 1 (open), 2 (released) or 3 (abandoned), its
        entries ((package, file name) each) and open contributors; its id."""
        with self._transaction() as db:
            count = int(db.execute("SELECT value FROM facts WHERE key = 'changes'")
                        .fetchone()[0]) + 1
            db.execute("UPDATE facts SET value = ? WHERE key = 'changes'", (str(count),))
            change_id = f"{fixtures.DATABASE_NAME}//{count}"
            released = _now() if status == 2 else ""
            db.execute("INSERT INTO changes VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       (change_id, fixtures.DATABASE_NAME, count, status, description, _now(),
                        USER, released, USER if released else ""))
            db.executemany("INSERT OR IGNORE INTO change_entries VALUES (?, ?, ?, ?)",
                           [(change_id, package, *split_file_name(f)) for package, f in entries])
            db.executemany("INSERT OR IGNORE INTO contributors (change_id, user, status) VALUES"
                           " (?, ?, 1)", [(change_id, user) for user in contributors])
        return change_id

    def change_entries(self, change_id: str) -> list[tuple[str, str]]:
        """The entries of a change, (package, file name) each, in key order."""
        rows = self._db.execute("SELECT package, name, suffix FROM change_entries WHERE"
                                " change_id = ? ORDER BY package, name, suffix", (change_id,))
        return [(r[0], r[1] + ("." + r[2] if r[2] else "")) for r in rows]

    def delete_object(self, package: str, file_name: str, by: str = USER) -> int:
        """Activates a version that deletes the object; its number."""
        return self._add_version(package, file_name, b"", by, deletion=True)

    def _add_version(self, package, file_name, content, by, deletion) -> int:
        name, suffix = split_file_name(file_name)
        data = content.encode() if isinstance(content, str) else bytes(content)
        with self._transaction() as db:
            version = self._latest(db, package, name, suffix) + 1
            db.execute("INSERT INTO versions (package, name, suffix, kind, version_id, deletion,"
                       " content, changed_at, changed_by) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)",
                       (package, name, suffix, version, int(deletion), data, _now(), by))
        return version

    def add_inactive(self, package: str, file_name: str, content: bytes | str,
                     owner: str = USER, workspace: str = "", deletion: bool = False,
                     on_version: int | None = None) -> None:
        """An inactive version of owner's workspace, written on the version
        active now (or on_version); it replaces one the workspace had."""
        name, suffix = split_file_name(file_name)
        data = content.encode() if isinstance(content, str) else bytes(content)
        with self._transaction() as db:
            version = self._latest(db, package, name, suffix) if on_version is None \
                else on_version
            db.execute("DELETE FROM versions WHERE package = ? AND name = ? AND suffix = ? AND"
                       " kind = 2 AND owner = ? AND workspace = ?",
                       (package, name, suffix, owner, workspace))
            db.execute("INSERT INTO versions (package, name, suffix, kind, owner, workspace,"
                       " version_id, deletion, content, changed_at, changed_by) VALUES"
                       " (?, ?, ?, 2, ?, ?, ?, ?, ?, ?, ?)",
                       (package, name, suffix, owner, workspace, version, int(deletion), data,
                        _now(), owner))

    def add_inactive_workspace(self, owner: str, workspace: str,
                               objects: dict[tuple[str, str], bytes | str]) -> None:
        """Another user's inactive workspace: {(package, file name): content}."""
        for (package, file_name), content in objects.items():
            self.add_inactive(package, file_name, content, owner=owner, workspace=workspace)

    def add_generated_package(self, package: str, count: int, seed: int = 0,
                              smallest: int = 1024, largest: int = 10240,
                              suffix: str = "txt") -> dict[str, bytes]:
        """A new package of `count` text files of smallest to largest bytes
        (file00000.txt, ...), each activated once; {file name: content}."""
        sizes = random.Random(seed)
        files = {f"file{i:05d}.{suffix}": generated_content(i, sizes.randint(smallest, largest),
                                                            package)
                 for i in range(count)}
        self.add_package(package, f"{count} generated files")
        at = _now()
        with self._transaction() as db:
            db.executemany(
                "INSERT INTO versions (package, name, suffix, kind, version_id, deletion,"
                " content, changed_at, changed_by) VALUES (?, ?, ?, 1, 1, 0, ?, ?, ?)",
                [(package, *split_file_name(f), data, at, USER) for f, data in files.items()])
        return files

    # ------------------------------------------------------------ reading

    @staticmethod
    def _latest(db, package, name, suffix) -> int:
        row = db.execute("SELECT MAX(version_id) FROM versions WHERE package = ? AND name = ?"
                         " AND suffix = ? AND kind = 1", (package, name, suffix)).fetchone()
        return row[0] or 0

    def active_version(self, package: str, file_name: str) -> int:
        """The number of the object's latest activated version (0: none)."""
        return self._latest(self._db, package, *split_file_name(file_name))

    def active_content(self, package: str, file_name: str) -> bytes | None:
        """The content active now; None when there is none or it is deleted."""
        name, suffix = split_file_name(file_name)
        row = self._db.execute(
            "SELECT content, deletion FROM versions WHERE package = ? AND name = ? AND"
            " suffix = ? AND kind = 1 ORDER BY version_id DESC LIMIT 1",
            (package, name, suffix)).fetchone()
        return None if row is None or row["deletion"] else bytes(row["content"])

    def inactive_objects(self, owner: str = USER,
                         workspace: str | None = None) -> dict[tuple[str, str], bytes | None]:
        """The inactive versions of owner's workspace (any workspace when
        None): {(package, file name): content, None for a deletion}."""
        rows = self._db.execute(
            "SELECT package, name, suffix, content, deletion FROM versions WHERE kind = 2 AND"
            " owner = ? AND (? IS NULL OR workspace = ?) ORDER BY package, name, suffix",
            (owner, workspace, workspace)).fetchall()
        return {(r["package"], r["name"] + ("." + r["suffix"] if r["suffix"] else "")):
                None if r["deletion"] else bytes(r["content"]) for r in rows}

    def package(self, package: str) -> dict | None:
        """The package's attributes by their column names; None when absent."""
        row = self._db.execute("SELECT * FROM packages WHERE package = ?", (package,)).fetchone()
        return None if row is None else dict(row)

    def delivery_unit(self, name: str, vendor: str = fixtures.CONTENT_VENDOR) -> dict | None:
        row = self._db.execute("SELECT * FROM delivery_units WHERE name = ? AND vendor = ?",
                               (name, vendor)).fetchone()
        return None if row is None else dict(row)

    def change(self, change_id: str) -> dict | None:
        """The change's row with its contributors ({user: row}); None when absent."""
        row = self._db.execute("SELECT * FROM changes WHERE change_id = ?",
                               (change_id,)).fetchone()
        if row is None:
            return None
        contributors = self._db.execute("SELECT * FROM contributors WHERE change_id = ?",
                                        (change_id,))
        return {**dict(row), "contributors": {c["user"]: dict(c) for c in contributors}}

    def change_tracking(self) -> str:
        return self._db.execute("SELECT value FROM facts WHERE key = 'change_tracking'"
                                ).fetchone()[0]

    def packages(self) -> list[str]:
        return [r[0] for r in self._db.execute("SELECT package FROM packages ORDER BY package")]

    def set_change_tracking(self, enabled: bool) -> None:
        with self._transaction() as db:
            db.execute("UPDATE facts SET value = ? WHERE key = 'change_tracking'",
                       ("enabled" if enabled else "disabled",))
