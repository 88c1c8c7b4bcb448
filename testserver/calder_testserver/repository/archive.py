"""The test server's archive of an exported delivery unit or of its
language texts, the binary attachment of an export and of an import: one
UTF-8 JSON object.

    {"archive": "calder-repository", "header": {export header},
     "packages": [{package record}, ...],
     "objects": [{"package", "name", "suffix", "deletion": "0"|"1",
                  "content": base64}, ...]}

The header is the export header of the replies (export type "1" a
delivery unit, "3" a patch of one, "4" its language texts).
"""

import base64
import binascii
import json

from .errors import BAD_ARCHIVE, RepositoryError

KIND = "calder-repository"


def archive_bytes(header: dict, packages: list, objects: list) -> bytes:
    return json.dumps({"archive": KIND, "header": header, "packages": packages,
                       "objects": objects}, ensure_ascii=False).encode("utf-8")


def archived_object(key, content: bytes, deletion: bool) -> dict:
    package, name, suffix = key
    return {"package": package, "name": name, "suffix": suffix,
            "deletion": "1" if deletion else "0",
            "content": base64.b64encode(content).decode("ascii")}


def read_archive(data: bytes, name: str) -> dict:
    """The archive's header, packages and objects (contents decoded);
    RepositoryError 40150 for anything else."""
    try:
        archive = json.loads(data.decode("utf-8"))
        if not isinstance(archive, dict) or archive.get("archive") != KIND:
            raise ValueError("no archive of this repository")
        header, packages, objects = archive["header"], archive["packages"], archive["objects"]
        if not (isinstance(header, dict) and isinstance(packages, list)
                and isinstance(objects, list)):
            raise ValueError("header, packages or objects of the wrong kind")
        for entry in objects:
            entry["key"] = (str(entry["package"]), str(entry["name"]), str(entry["suffix"]))
            entry["bytes"] = base64.b64decode(entry["content"], validate=True)
    except (UnicodeDecodeError, ValueError, KeyError, TypeError, binascii.Error) as error:
        raise RepositoryError(BAD_ARCHIVE, f"{name}: not an archive of this repository "
                              f"({error})", name) from None
    return archive
