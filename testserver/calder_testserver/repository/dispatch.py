"""The repository's answer to one call of its procedure: the framed
request in, the framed reply out.

    reply_bytes = answer(store, request_bytes)

The request's JSON names its request by "action" and "what"; the catalogue
below gives each its handler. Every reply carries "error-code" ("0" on
success), "error-msg" and "error-arg"; a failed request changes nothing.
"""

import json
from dataclasses import dataclass

from . import change_requests as c
from . import delivery_unit_requests as d
from . import object_requests as ob
from . import package_requests as p
from .errors import BAD_REQUEST, MALFORMED_MESSAGE, UNKNOWN_REQUEST, RepositoryError
from .fixtures import MAX_EXPORT_VERSION, MIN_EXPORT_VERSION
from .framing import FramingError, Message, frame_pairs, unframe
from .reply import Reply, json_of
from .store import Store, fact


@dataclass
class Request:
    store: Store
    db: object
    body: dict
    message: Message
    rollback: bool = False  # a trial run: answered, then undone


def _fact_reply(key: str, member: str):
    return lambda request: Reply({member: fact(request.db, key)})


def _export_versions(request) -> Reply:
    return Reply({"minRequiredVersion": MIN_EXPORT_VERSION, "maxVersion": MAX_EXPORT_VERSION})


CATALOGUE = {  # (action, what): handler
    ("get", "contentVendor"): _fact_reply("content_vendor", "contentVendor"),
    ("get", "dbSchemaVersion"): _fact_reply("schema_version", "version"),
    ("get", "supportedExportVersions"): _export_versions,
    ("list", "inactiveWorkspaces"): ob.list_inactive_workspaces,
    ("delete", "inactiveWorkspace"): ob.delete_inactive_workspace,
    ("add", "changeContributor"): c.add_contributor,
    ("create", "change"): c.create_change,
    ("delete", "change"): c.delete_change,
    ("edit", "changeDescription"): c.edit_description,
    ("edit", "contributorComment"): c.edit_contributor_comment,
    ("find", "changes"): c.find_changes,
    ("get", "affectedChanges"): c.affected_changes,
    ("get", "changeTrackingStatus"): c.tracking_status,
    ("merge", "changes"): c.merge_changes,
    ("move", "changeEntries"): c.move_entries,
    ("read", "changes"): c.read_changes,
    ("release", "change"): c.release_change,
    ("remove", "changeContributor"): c.remove_contributor,
    ("set", "changeTracking"): c.toggle_tracking,
    ("validate", "contribution"): c.validate_contribution,
    ("check", "isDeliveryUnitBroken"): d.unit_broken,
    ("create", "deliveryUnit"): d.create_unit,
    ("delete", "deliveryUnit"): d.delete_unit,
    ("exists", "deliveryUnit"): d.exists_unit,
    ("export", "delivery_unit"): d.export_whole_unit,
    ("export", "delivery_unit_patch"): d.export_unit_patch,
    ("export", "languages"): d.export_languages,
    ("get", "deliveryUnit"): d.get_unit,
    ("import", "file"): d.import_file,
    ("import", "languages"): d.import_languages,
    ("import", "fileList"): d.import_files,
    ("get", "allDeliveryUnits"): d.list_units,
    ("undeploy", "delivery_unit"): d.undeploy_unit,
    ("update", "deliveryUnit"): d.update_unit,
    ("activate", "objects"): ob.activate_objects,
    ("delete", "object"): ob.delete_object,
    ("exists", "object"): ob.exists_object,
    ("find", "objects"): ob.find_objects,
    ("get", "numberOfLatestVersion"): ob.number_of_latest_version,
    ("list", "allObjectTypes"): ob.list_object_types,
    ("get", "history"): ob.list_history,
    ("list", "objects"): ob.list_inactive_objects,
    ("pull", "inactiveObjects"): ob.pull_inactive_objects,
    ("read", "objectMetadata"): ob.read_object_metadata,
    ("read", "object"): ob.read_object,
    ("read", "objects"): ob.read_objects,
    ("delete", "revertObjects"): ob.revert_objects,
    ("write", "object"): ob.write_object,
    ("create", "package"): p.create_package,
    ("delete", "package"): p.delete_package,
    ("exists", "package"): p.exists_package,
    ("list", "packages"): p.list_packages,
    ("list", "rootPackages"): p.list_root_packages,
    ("read", "package"): p.read_package,
    ("update", "package"): p.update_package,
}


# The members a refused request's reply still carries, empty, for the
# answers whose readers require them whatever the error code says.
EMPTY_ANSWERS = {
    ("read", "changes"): {"changes": []},
    ("read", "package"): {a: "" for a in p.ATTRIBUTES},
    ("get", "deliveryUnit"): {"deliveryUnit": {f: "" for f in d.FIELDS}},
    ("get", "allDeliveryUnits"): {"deliveryUnits": []},
    ("get", "history"): {"history": []},
    ("find", "objects"): {"objects": []},
    ("list", "objects"): {"objects": []},
    ("list", "packages"): {"packages": []},
    ("list", "rootPackages"): {"rootPackages": []},
    ("list", "inactiveWorkspaces"): {"workspaces": []},
    ("undeploy", "delivery_unit"): {"undeploySummary": {
        "deletedObjectsCount": "0", "deletedPackagesCount": "0", "reassignedPackagesCount": "0"}},
}


class _Undo(Exception):
    pass


def reply_to(store: Store, message: Message) -> Reply:
    """The reply to an unframed request."""
    body = None
    try:
        try:
            body = json.loads(message.json.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            raise RepositoryError(BAD_REQUEST, f"the request is no JSON text: {error}") from None
        if not isinstance(body, dict):
            raise RepositoryError(BAD_REQUEST, "the request is no JSON object")
        action, what = body.get("action"), body.get("what")
        handler = CATALOGUE.get((action, what)) if isinstance(action, str) and \
            isinstance(what, str) else None
        if handler is None:
            raise RepositoryError(UNKNOWN_REQUEST, f"no request {action!r} of {what!r}",
                                  f"{action}/{what}")
        try:
            with store.transaction() as db:
                request = Request(store, db, body, message)
                reply = handler(request)
                if request.rollback:
                    raise _Undo
        except _Undo:
            pass
        return reply
    except RepositoryError as error:
        empty = EMPTY_ANSWERS.get((body.get("action"), body.get("what")), {}) \
            if isinstance(body, dict) else {}
        return Reply({**empty, **error.payload}, code=error.code, message=error.message,
                     argument=error.argument)


def answer(store: Store, data: bytes) -> bytes:
    """The framed reply to a framed request; a malformed frame is answered
    with the error 40000 and the fault's text."""
    try:
        message = unframe(data)
    except FramingError as error:
        reply = Reply(code=MALFORMED_MESSAGE, message=str(error))
    else:
        reply = reply_to(store, message)
    return frame_pairs(json_of(reply), reply.pairs)
