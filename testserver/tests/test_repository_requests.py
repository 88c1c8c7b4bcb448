"""The repository behind the procedure SYS.REPOSITORY_REST: each request of
the catalogue as a framed JSON body, the JSON shape of its reply and its
attachments, the error replies, and the state a request leaves behind, on
a freshly seeded repository each test."""

import json
import struct

import pytest

from calder_testserver import procedures
from calder_testserver.repository import dispatch
from calder_testserver.repository.framing import Message, frame, unframe
from calder_testserver.repository.store import Store

ACTIVE = {"sessionType": "1"}
MINE = {"sessionType": "2", "owner": "DEVELOPER", "workspace": ""}
README = {"package": "calder.demo", "name": "readme", "suffix": "txt"}
OLD = {"package": "calder.tools", "name": "old", "suffix": "txt"}
LOGO = {"package": "calder.tools", "name": "logo", "suffix": "png"}
GROESSE = {"package": "calder.demo.grüße", "name": "größe", "suffix": "txt"}
V1 = {"versionType": "1"}


@pytest.fixture
def store():
    return Store()


class Answer:
    def __init__(self, raw: bytes):
        self.raw = raw
        message = unframe(raw)
        self.body = json.loads(message.json.decode("utf-8"))
        self.texts, self.binaries = message.texts, message.binaries

    @property
    def code(self) -> str:
        return self.body["error-code"]


def call(store, action, what, _texts=(), _binaries=(), **members) -> Answer:
    body = json.dumps({"action": action, "what": what, **members}, ensure_ascii=False)
    return Answer(dispatch.answer(store, frame(Message(body.encode(), list(_texts),
                                                       list(_binaries)))))


def ok(answer: Answer) -> dict:
    assert (answer.code, answer.body["error-msg"]) == ("0", "")
    return answer.body


def scalars(value):
    """Every scalar of a reply, however deep."""
    if isinstance(value, dict):
        return [s for v in value.values() for s in scalars(v)]
    if isinstance(value, list):
        return [s for v in value for s in scalars(v)]
    return [value]


@pytest.mark.parametrize("what, members", [
    ("dbSchemaVersion", {"version": "40"}),
    ("contentVendor", {"contentVendor": "calder.example"}),
    ("supportedExportVersions", {"minRequiredVersion": "1", "maxVersion": "2"}),
])
def test_the_repository_facts(store, what, members):
    assert call(store, "get", what).body == {"error-code": "0", "error-msg": "", "error-arg": "",
                                             **members}


@pytest.mark.parametrize("data, code, text", [
    (b"repoV2" + struct.pack("<ii", 1, 2) + b"{}" + b"\x00", "40000",
     "1 bytes after the last attachment"),
    (b"repoV2\x01\x00\x00\x00\x00\x00\x00\x00", "40000", "Invalid size: 14"),
    (frame(Message(b"[1]")), "40001", "the request is no JSON object"),
    (frame(Message(b"{\"action\":")), "40001", "the request is no JSON text"),
    (frame(Message(b"\xff{}")), "40001", "the request is no JSON text"),
    (frame(Message(b'{"action":"fly","what":"away"}')), "40002", "no request 'fly' of 'away'"),
    (frame(Message(b'{"action":"read","what":"package"}')), "40001",
     "the request has no member package"),
    (frame(Message(b'{"action":"read","what":"package","package":7}')), "40001",
     "the member package is no text"),
])
def test_malformed_requests_get_error_replies(store, data, code, text):
    answer = Answer(dispatch.answer(store, data))
    assert (answer.code, answer.texts, answer.binaries) == (code, [], [])
    assert answer.body["error-msg"].startswith(text)


def test_every_scalar_of_a_reply_is_a_text(store):
    objects = [{"object": README}, {"object": OLD}]
    for answer in (call(store, "read", "objects", session=ACTIVE, objects=objects, winformat="0"),
                   call(store, "find", "changes", filter={}),
                   call(store, "list", "allObjectTypes", restrict2DesignTimeOnly="0"),
                   call(store, "get", "history", object=README)):
        assert all(isinstance(s, str) for s in scalars(answer.body))


@pytest.mark.parametrize("obj, version, session, content, metadata", [
    (README, V1, ACTIVE, (b"Hello, world\r\n", b""),
     {"version_id": "2", "type": "1", "activated_at": "2025-04-01 10:00:00.0000000",
      "activated_by": "DEVELOPER", "object_status": "", "change_number": "",
      "released_at": ""}),
    (README, {"versionType": "3", "versionNr": "1"}, ACTIVE, (b"Hello\r\n", b""),
     {"version_id": "1", "type": "3", "activated_at": "2025-03-01 10:00:00.0000000",
      "activated_by": "DEVELOPER", "is_deletion": "false", "object_status": "",
      "change_number": "", "released_at": ""}),
    (README, {"versionType": "2", "owner": "DEVELOPER", "workspace": ""}, MINE,
     (b"Hello, inactive\r\n", b""),
     {"version_id": "3", "type": "2", "last_changed_at": "2025-05-01 10:00:00.0000000",
      "is_deletion": "false"}),
    (README, None, {"sessionType": "4", "timestamp": "2025-03-15 00:00:00.0000000"},
     (b"Hello\r\n", b""), {"version_id": "1", "type": "3"}),
    (LOGO, V1, ACTIVE, (b"", b"\x89PNG\r\n\x1a\n\x00\xff\x00"), {"version_id": "1"}),
    (GROESSE, V1, ACTIVE, ("Größe: 1 m²\r\n".encode(), b""), {"type": "1"}),
])
def test_read_object_and_its_metadata(store, obj, version, session, content, metadata):
    members = {"session": session, "object": obj} | ({"version": version} if version else {})
    read = ok(call(store, "read", "object", winformat="1", **members))
    answer = call(store, "read", "objectMetadata", **members)
    assert ok(answer) == read and (answer.texts, answer.binaries) == ([], [])
    assert read["metadata"].items() >= metadata.items()
    assert read["version"]["versionType"] == metadata.get("type", "1")
    single = call(store, "read", "object", winformat="1", **members)
    assert (single.texts, single.binaries) == ([content[0]], [content[1]])


def test_winformat_0_keeps_line_feeds(store):
    answer = call(store, "read", "object", session=ACTIVE, object=README, version=V1,
                  winformat="0")
    assert answer.texts == [b"Hello, world\n"]


@pytest.mark.parametrize("obj, version, session, code", [
    (OLD, V1, ACTIVE, "40110"),  # its last version deletes it
    (OLD, {"versionType": "3", "versionNr": "2"}, ACTIVE, "40132"),
    (README, {"versionType": "3", "versionNr": "9"}, ACTIVE, "40110"),
    ({"package": "nowhere", "name": "x", "suffix": ""}, V1, ACTIVE, "40110"),
    (README, None, {"sessionType": "4", "timestamp": "2025-01-01"}, "40112"),
    (OLD, None, {"sessionType": "4", "timestamp": "2025-04-15"}, "40112"),
    (README, {"versionType": "5"}, ACTIVE, "40001"),
    (README, V1, {"sessionType": "3"}, "40001"),
])
def test_versions_that_cannot_be_read(store, obj, version, session, code):
    members = {"session": session, "object": obj} | ({"version": version} if version else {})
    answer = call(store, "read", "objectMetadata", **members)
    assert (answer.code, "metadata" in answer.body) == (code, False)
    assert answer.body["error-msg"]


def test_a_reply_longer_than_1024_bytes(store):
    big = {"package": "calder.demo", "name": "big", "suffix": "txt"}
    answer = call(store, "read", "object", session=ACTIVE, object=big, version=V1, winformat="0")
    assert len(answer.raw) > 3000 and len(answer.texts[0]) == 3000
    assert answer.texts[0].startswith(b"line 0000 of a long text\n")


def test_read_objects_pairs_each_read_object_with_its_attachments(store):
    objects = [{"object": o} for o in (README, LOGO, OLD, GROESSE)]
    answer = call(store, "read", "objects", session=MINE, objects=objects, winformat="0")
    assert answer.code == "40110"
    assert [(o["name"], o["version"]["versionType"]) for o in answer.body["successfulObjects"]] \
        == [("readme", "2"), ("logo", "1"), ("größe", "1")]
    assert answer.texts == [b"Hello, inactive\n", b"", "Größe: 1 m²\n".encode()]
    assert answer.binaries == [b"", b"\x89PNG\r\n\x1a\n\x00\xff\x00", b""]
    (failed,) = answer.body["errorObjects"]
    assert failed["object"] == OLD and failed["error"]["error-code"] == "40110"
    whole = call(store, "read", "objects", session=ACTIVE, objects=objects[:2], winformat="0")
    assert (whole.code, whole.body["errorObjects"], len(whole.texts)) == ("0", [], 2)


@pytest.mark.parametrize("action, what, obj, members", [
    ("exists", "object", README, {"exists": "true"}),
    ("exists", "object", OLD, {"exists": "false"}),
    ("exists", "object", {"package": "calder", "name": "none", "suffix": ""}, {"exists": "false"}),
    ("get", "numberOfLatestVersion", README, {"version": "2"}),
    ("get", "numberOfLatestVersion", OLD, {"version": "2"}),
    ("get", "numberOfLatestVersion", {"package": "calder", "name": "none", "suffix": ""},
     {"version": "-1"}),
])
def test_existence_and_latest_numbers(store, action, what, obj, members):
    assert ok(call(store, action, what, session=ACTIVE, object=obj)).items() >= members.items()


def test_history_lists_every_activation_with_deletions(store):
    history = ok(call(store, "get", "history", object=OLD))["history"]
    assert history == [
        {"activateAt": "2025-03-01 10:00:00.0000000", "activatedBy": "DEVELOPER",
         "versionId": "1", "isDeletion": "0"},
        {"activateAt": "2025-04-01 10:00:00.0000000", "activatedBy": "SOMEONE",
         "versionId": "2", "isDeletion": "1"}]
    assert call(store, "get", "history", object={**OLD, "name": "x"}).code == "40110"


@pytest.mark.parametrize("action, session, members, found", [
    ("find", ACTIVE, {"package": "calder.demo", "name": "*"},
     ["big.txt", "readme.txt", "settings.json", "texts.properties"]),
    ("find", ACTIVE, {"package": "calder.demo", "name": "*", "suffixes": ["t*", "p*"]},
     ["big.txt", "readme.txt", "texts.properties"]),
    ("find", ACTIVE, {"name": "größe", "types": ["txt"]}, ["größe.txt"]),
    ("find", ACTIVE, {"package": "calder.tools", "name": "*"}, ["logo.png"]),
    ("find", ACTIVE, {"package": "calder.*", "name": "?"}, []),
    ("list", MINE, {"name": "*"}, ["readme.txt"]),
    ("list", {**MINE, "workspace": "ws one"}, {"package": "calder.demo", "name": "*"},
     ["new.txt"]),
])
def test_find_and_list_objects(store, action, session, members, found):
    answer = ok(call(store, action, "objects", session=session, **members))
    assert [f"{o['name']}.{o['suffix']}" for o in answer["objects"]] == found
    for listed in answer["objects"]:
        assert {"package", "name", "suffix", "version", "metadata"} == set(listed)


def test_an_empty_inactive_listing_says_40132(store):
    answer = call(store, "list", "objects", session={**MINE, "owner": "NOBODY"}, name="*")
    assert (answer.code, answer.body["objects"]) == ("40132", [])


def test_object_types_and_the_design_time_restriction(store):
    every = ok(call(store, "list", "allObjectTypes", restrict2DesignTimeOnly="0"))["objectTypes"]
    files = ok(call(store, "list", "allObjectTypes", restrict2DesignTimeOnly="1"))["objectTypes"]
    assert len(every) == len(files) + 1
    (png,) = [t for t in files if t["fileExtension"] == "png"]
    assert png == {"objectType": "PNG", "description": "PNG image", "fileExtension": "png",
                   "mimeType": "image/png", "isFileType": "1", "useCData": "0",
                   "useBData": "1"}


NEW_COPY = {"edit": "true", "version_id": "0", "type": "1"}  # no version checked out
README_COPY = {"version_id": "2", "type": "1"}  # the active version checked out


def write(store, obj, content: bytes, text: bool = True, session=MINE, metadata=NEW_COPY):
    members = {} if metadata is None else {"metadata": metadata}
    return call(store, "write", "object", _texts=[content] if text else [],
                _binaries=[] if text else [content], session=session, object=obj,
                determineReferences="1", xrefList=[], texts=[], content_texts=[], **members)


def test_write_then_activate_makes_a_new_active_version(store):
    fresh = {"package": "calder.demo.grüße", "name": "neu", "suffix": "bin"}
    written = ok(write(store, fresh, b"\x00\x01", text=False))
    assert written["metadata"]["type"] == "2" and written["metadata"]["is_deletion"] == "false"
    ok(write(store, README, "Grüße\n".encode(), metadata=README_COPY))
    activated = ok(call(store, "activate", "objects", session=MINE, objList=[README, fresh],
                        activationMode="0"))
    assert activated["activationID"] == "1" and activated["changeID"] == ""
    assert [r["severity"] for r in activated["checkResults"]] == ["4"]
    answer = call(store, "read", "object", session=ACTIVE, object=README, version=V1,
                  winformat="0")
    assert answer.texts == ["Grüße\n".encode()] and answer.body["metadata"]["version_id"] == "3"
    answer = call(store, "read", "object", session=ACTIVE, object=fresh, version=V1,
                  winformat="0")
    assert answer.binaries == [b"\x00\x01"]
    assert call(store, "list", "objects", session=MINE, name="*").code == "40132"


@pytest.mark.parametrize("copy, number, activates", [
    (README_COPY, "3", True),  # the active version checked out, then changed
    ({"version_id": "3", "type": "2"}, "3", True),  # a committed copy committed again
    ({"version_id": "1", "type": "3"}, "2", False),  # an old version: activated over
    ({"version_id": "1", "type": "1"}, "2", False),  # a copy checked out before version 2
    (NEW_COPY, "1", False),  # never checked out
    (None, "3", True),  # a writer that names no copy writes on the latest version
])
def test_an_inactive_version_is_numbered_on_the_copy_it_was_written_from(store, copy, number,
                                                                        activates):
    written = ok(write(store, README, b"mine\n", metadata=copy))
    assert written["metadata"]["version_id"] == number
    (listed,) = ok(call(store, "list", "objects", session=MINE, name="readme"))["objects"]
    assert listed["metadata"]["version_id"] == number
    activation = call(store, "activate", "objects", session=MINE, objList=[README],
                      activationMode="0")
    codes = [r["error-code"] for r in activation.body["checkResults"]]
    assert (activation.code, codes) == (("0", ["0"]) if activates else ("40130", ["40129",
                                                                                  "40130"]))
    active = call(store, "read", "object", session=ACTIVE, object=README, version=V1,
                  winformat="0")
    assert active.texts == [b"mine\n" if activates else b"Hello, world\n"]


def test_a_deletion_of_a_committed_copy_keeps_the_version_it_was_written_on(store):
    theirs = {**MINE, "owner": "OTHER"}
    ok(write(store, README, b"theirs\n", session=theirs, metadata=README_COPY))
    ok(call(store, "activate", "objects", session=theirs, objList=[README], activationMode="0"))
    # DEVELOPER's committed copy (written on version 2) is deleted; the
    # request names no copy, as for an inactive one.
    assert ok(call(store, "delete", "object", session=MINE, object=README))["isReverted"] == "0"
    activation = call(store, "activate", "objects", session=MINE, objList=[README],
                      activationMode="0")
    assert [r["error-code"] for r in activation.body["checkResults"]] == ["40129", "40130"]
    assert ok(call(store, "exists", "object", session=ACTIVE, object=README))["exists"] == "true"


def test_a_failed_activation_reports_and_changes_nothing(store):
    answer = call(store, "activate", "objects", session=MINE, objList=[README, LOGO],
                  activationMode="0")
    assert answer.code == "40130"
    assert [(r["object"], r["severity"], r["error-code"]) for r in answer.body["checkResults"]] \
        == [(LOGO, "3", "40110"), ({"package": "", "name": "", "suffix": ""}, "4", "40130")]
    listed = ok(call(store, "list", "objects", session=MINE, name="*"))["objects"]
    assert [o["name"] for o in listed] == ["readme"]


def test_activation_modes_conflicts_and_the_check_only_mode(store):
    def activation(mode, *objects):
        return call(store, "activate", "objects", session=MINE, objList=list(objects),
                    activationMode=mode)
    assert activation("1", README).code == "40001"
    checked = activation("5", README)
    assert (checked.code, checked.body["activationID"]) == ("0", "1")
    assert ok(call(store, "get", "numberOfLatestVersion", session=ACTIVE,
                   object=README))["version"] == "2"
    theirs = {**MINE, "owner": "OTHER"}
    ok(write(store, README, b"theirs\n", session=theirs))
    ok(activation("0", README))
    conflict = call(store, "activate", "objects", session=theirs, objList=[README, LOGO],
                    activationMode="4")
    assert conflict.code == "40130"
    assert [(r["object"], r["error-code"], r["severity"]) for r in conflict.body[
        "checkResults"]] == [(README, "40129", "3"), (LOGO, "40110", "3"),
                             ({"package": "", "name": "", "suffix": ""}, "40130", "4")]
    assert conflict.body["activationID"] == "2"  # the import mode commits what it can


def test_change_tracking_asks_activations_for_an_open_change(store):
    assert ok(call(store, "get", "changeTrackingStatus"))["status"] == "disabled"
    assert call(store, "set", "changeTracking", status="", ignoreOpenChanges="0").code == "40001"
    assert call(store, "set", "changeTracking", status="on", ignoreOpenChanges="0").code == "0"
    assert ok(call(store, "get", "changeTrackingStatus"))["status"] == "enabled"
    assert call(store, "activate", "objects", session=MINE, objList=[README],
                activationMode="0").code == "40105"
    assert call(store, "activate", "objects", session=MINE, objList=[README], activationMode="0",
                changeID="CALDER//2").code == "40103"
    done = ok(call(store, "activate", "objects", session=MINE, objList=[README],
                   activationMode="0", changeID="CALDER//1"))
    assert done["changeID"] == "CALDER//1"
    (change,) = ok(call(store, "read", "changes", changeIDs=["CALDER//1"]))["changes"]
    assert change["entries"] == [README]
    assert call(store, "set", "changeTracking", status="off", ignoreOpenChanges="0").code \
        == "40103"
    assert call(store, "set", "changeTracking", status="off", ignoreOpenChanges="1").code == "0"


def test_delete_revert_and_pull(store):
    assert ok(call(store, "delete", "object", session=MINE, object=LOGO))["isReverted"] == "0"
    listed = ok(call(store, "list", "objects", session=MINE, name="logo"))["objects"]
    assert listed[0]["metadata"]["is_deletion"] == "true"
    ok(call(store, "activate", "objects", session=MINE, objList=[LOGO], activationMode="0"))
    assert ok(call(store, "exists", "object", session=ACTIVE, object=LOGO))["exists"] == "false"
    theirs = {**MINE, "workspace": "ws one"}
    new = {"package": "calder.demo", "name": "new", "suffix": "txt"}
    ok(call(store, "pull", "inactiveObjects", session=MINE, objList=[new], user="DEVELOPER",
            workspace="ws one"))
    # The version moved: it left the workspace it came from.
    assert call(store, "list", "objects", session=theirs, name="*").code == "40132"
    assert call(store, "pull", "inactiveObjects", session=MINE, objList=[new],
                user="DEVELOPER", workspace="ws one").code == "40110"
    ok(call(store, "pull", "inactiveObjects", session=theirs, objList=[new], user="DEVELOPER",
            workspace=""))
    assert ok(call(store, "delete", "object", session=theirs, object=new))["isReverted"] == "1"
    assert call(store, "delete", "object", session=theirs, object=new).code == "40110"
    ok(call(store, "delete", "revertObjects", session=MINE, objList=[README]))
    assert call(store, "delete", "revertObjects", session=MINE, objList=[README]).code == "40110"
    assert call(store, "list", "objects", session=MINE, name="*").code == "40132"


def test_inactive_workspaces(store):
    listed = ok(call(store, "list", "inactiveWorkspaces", session=ACTIVE))["workspaces"]
    assert listed == [{"user": "DEVELOPER", "workspace": ""},
                      {"user": "DEVELOPER", "workspace": "ws one"}]
    assert ok(call(store, "list", "inactiveWorkspaces", session=ACTIVE,
                   user="OTHER*"))["workspaces"] == []
    ok(call(store, "delete", "inactiveWorkspace", session=MINE, user="DEVELOPER",
            workspace="ws one"))
    assert call(store, "delete", "inactiveWorkspace", session=MINE, user="DEVELOPER",
                workspace="ws one").code == "40160"


PACKAGE = {"package": "calder.demo.neu", "description": "Neue Objekte", "responsible": "ME",
           "orig_lang": "de", "structural": "0", "delivery_unit": "", "du_vendor": "",
           "text_collection": "", "text_status": "", "text_terminology_domain": "",
           "hints_for_translation": ""}
FILTERS = ("src_system", "description", "responsible", "orig_lang", "structural",
           "delivery_unit", "du_vendor", "transportable", "content", "text_collection",
           "text_status", "text_terminology_domain", "hints_for_translation")


def test_packages_from_creation_to_deletion(store):
    ok(call(store, "create", "package", texts=[], inherit="1", **PACKAGE))
    assert call(store, "create", "package", texts=[], inherit="0", **PACKAGE).code == "40121"
    read = ok(call(store, "read", "package", package="calder.demo.neu"))
    assert {k: read[k] for k in ("package", "description", "delivery_unit", "src_system")} == {
        "package": "calder.demo.neu", "description": "Neue Objekte",
        "delivery_unit": "CALDER_DEMO", "src_system": "CALDER"}
    assert len(read) == 3 + 14
    ok(call(store, "update", "package", package="calder.demo.neu", description="Geändert",
            **{f: "" for f in FILTERS if f != "description"}))
    assert ok(call(store, "read", "package", package="calder.demo.neu"))["description"] == \
        "Geändert"
    listed = ok(call(store, "list", "packages", package="calder.demo.*",
                     **{f: "*" for f in FILTERS}))["packages"]
    assert listed == [{"package": "calder.demo.grüße"}, {"package": "calder.demo.neu"}]
    assert ok(call(store, "list", "packages", package="*", description="Gr*",
                   **{f: "*" for f in FILTERS if f != "description"}))["packages"] == [
        {"package": "calder.demo.grüße"}]
    assert ok(call(store, "list", "rootPackages"))["rootPackages"] == [
        {"package": "calder"}, {"package": "sandbox"}]
    assert ok(call(store, "exists", "package", package="calder.demo.neu"))["exists"] == "true"
    ok(call(store, "delete", "package", package="calder.demo.neu", ignoreInactiveObjects="0",
            recursively="0"))
    assert ok(call(store, "exists", "package", package="calder.demo.neu"))["exists"] == "false"
    assert call(store, "read", "package", package="calder.demo.neu").code == "40120"


@pytest.mark.parametrize("package, ignore, recursively, code", [
    ("calder.demo", "1", "0", "40122"),  # sub-packages
    ("calder.tools", "1", "0", "40122"),  # an object
    ("calder.demo", "0", "1", "40122"),  # an inactive version
    ("calder.demo", "1", "1", "0"),
    ("sandbox", "0", "0", "0"),
    ("nowhere", "0", "0", "40120"),
])
def test_deleting_packages(store, package, ignore, recursively, code):
    answer = call(store, "delete", "package", package=package, ignoreInactiveObjects=ignore,
                  recursively=recursively)
    assert answer.code == code
    gone = ok(call(store, "exists", "package", package=package))["exists"] == "false"
    assert gone == (code != "40122")
    if package == "calder.demo" and code == "0":
        assert ok(call(store, "exists", "object", session=ACTIVE, object=GROESSE))["exists"] \
            == "false"
        assert ok(call(store, "get", "numberOfLatestVersion", session=ACTIVE,
                       object=README))["version"] == "3"


def test_changes_their_search_and_their_life(store):
    created = ok(call(store, "create", "change", description="Zweite Änderung"))["changeID"]
    assert created == "CALDER//3"
    ok(call(store, "add", "changeContributor", changeID=created, contributor="OTHER"))
    ok(call(store, "edit", "contributorComment", changeID=created, contributor="OTHER",
            comment="mine"))
    ok(call(store, "validate", "contribution", changeID=created, user="OTHER", comment="ok"))
    (change,) = ok(call(store, "read", "changes", changeIDs=[created]))["changes"]
    assert set(change) == {"changeID", "status", "description", "createdAt", "createdBy",
                           "releasedAt", "releasedBy", "entries", "contributors"}
    assert [(c["user"], c["status"], c["description"]) for c in change["contributors"]] == [
        ("DEVELOPER", "1", ""), ("OTHER", "2", "ok")]
    found = ok(call(store, "find", "changes", filter={"contributor": "OTHER"}))["changes"]
    assert [c["changeID"] for c in found] == [created]
    assert [c["changeID"] for c in ok(call(store, "find", "changes", filter={
        "changeStatus": "2"}))["changes"]] == ["CALDER//2"]
    none = call(store, "find", "changes", filter={"createdBy": "NOBODY"})
    assert (none.code, none.body["changes"]) == ("40101", [])
    affected = ok(call(store, "get", "affectedChanges", objects=[README]))["changes"]
    assert [c["changeID"] for c in affected] == ["CALDER//1"]
    ok(call(store, "move", "changeEntries", sourceChangeID="CALDER//1", targetChangeID=created,
            objects=[README]))
    ok(call(store, "merge", "changes", sourceChangeID="CALDER//1", targetChangeID=created))
    assert call(store, "read", "changes", changeIDs=["CALDER//1"]).code == "40102"
    ok(call(store, "edit", "changeDescription", changeID=created, description="Neu"))
    ok(call(store, "release", "change", changeID=created))
    for action, what, members in [("release", "change", {}), ("delete", "change", {}),
                                  ("edit", "changeDescription", {"description": "x"}),
                                  ("remove", "changeContributor", {"contributor": "OTHER"})]:
        assert call(store, action, what, changeID=created, **members).code == "40103"
    (released,) = ok(call(store, "read", "changes", changeIDs=[created]))["changes"]
    assert (released["status"], released["entries"]) == ("2", [README])


UNIT = {"name": "NEW_DU", "vendor": "calder.example", "caption": "Neu", "responsible": "ME",
        "version": "1", "version_sp": "0", "version_patch": "0", "ctlgID": "", "sp_CTLG_ID": "",
        "compath": ""}


def test_delivery_units(store):
    ok(call(store, "create", "deliveryUnit", **UNIT))
    assert call(store, "create", "deliveryUnit", **UNIT).code == "40141"
    unit = ok(call(store, "get", "deliveryUnit", name="NEW_DU", vendor="calder.example"))
    assert list(unit["deliveryUnit"]) == ["name", "vendor", "caption", "responsible", "version",
                                          "version_sp", "version_patch", "lastUpdate", "ctlgID",
                                          "sp_CTLG_ID", "compath"]
    ok(call(store, "update", "deliveryUnit", **{**UNIT, "caption": "Anders", "lastUpdate": ""}))
    assert ok(call(store, "get", "deliveryUnit", name="NEW_DU", vendor="calder.example"))[
        "deliveryUnit"]["caption"] == "Anders"
    assert ok(call(store, "get", "allDeliveryUnits"))["deliveryUnits"] == [
        {"name": "CALDER_DEMO", "vendor": "calder.example"},
        {"name": "NEW_DU", "vendor": "calder.example"}]
    assert ok(call(store, "check", "isDeliveryUnitBroken", name="CALDER_DEMO",
                   vendor="calder.example"))["exists"] == "false"
    ok(call(store, "delete", "deliveryUnit", name="NEW_DU", vendor="calder.example"))
    for action, what in [("exists", "deliveryUnit"), ("get", "deliveryUnit")]:
        answer = call(store, action, what, name="NEW_DU", vendor="calder.example")
        assert answer.body.get("exists", answer.code) in ("false", "40140")


EXPORT = {"delivery_unit": "CALDER_DEMO", "du_vendor": "calder.example", "alias": "",
          "file": "", "provide_content": "1", "export_summary": "1"}
IMPORT = {"forceRemove": "0", "autoActivate": "0", "activationMode": "1",
          "onlyTestImport": "0", "determineXrefs": "0", "contentProvided": "1"}


def test_export_and_import_of_a_delivery_unit(store):
    answer = call(store, "export", "delivery_unit", **EXPORT)
    summary = ok(answer)["exportSummary"]
    assert [p["package"] for p in summary["packages"]] == [
        "calder", "calder.demo", "calder.demo.grüße", "calder.tools"]
    assert [o["name"] for o in summary["objects"]] == [
        "big", "readme", "settings", "texts", "größe", "logo"]
    assert summary["deletedObjects"] == [OLD]
    (archive,) = [b for b in answer.binaries if b]
    other = Store()
    with other.transaction() as db:  # a system without packages and objects
        db.execute("DELETE FROM versions")
        db.execute("DELETE FROM packages")
    trial = ok(call(other, "import", "file", _binaries=[archive], session=MINE,
                    filename="demo.du", **{**IMPORT, "onlyTestImport": "1"}))
    assert trial["importSummary"]["importCount"] == "6"
    assert call(other, "list", "objects", session=MINE, name="*").code == "40132"
    done = ok(call(other, "import", "file", _binaries=[archive], session=MINE, filename="demo.du",
                   **{**IMPORT, "autoActivate": "1"}))
    assert done["importSummary"]["activateCount"] == "6" and done["activationID"] == "1"
    assert done["importSummary"]["header"]["deliveryUnit"]["name"] == "CALDER_DEMO"
    copied = call(other, "read", "object", session=ACTIVE, object=GROESSE, version=V1,
                  winformat="0")
    assert copied.texts == ["Größe: 1 m²\n".encode()]
    assert call(other, "import", "file", _binaries=[b"not an archive"], session=MINE,
                filename="x", **IMPORT).code == "40150"


def test_an_import_over_inactive_versions_reverts_them_only_with_force_remove(store):
    answer = call(store, "export", "delivery_unit", **EXPORT)
    (archive,) = [b for b in answer.binaries if b]
    refused = call(store, "import", "file", _binaries=[archive], session=MINE,
                   filename="demo.du", **IMPORT)
    assert (refused.code, refused.body["error-arg"]) == ("40151", "calder.demo/readme.txt")
    mine = call(store, "read", "object", session=MINE, object=README, winformat="0",
                version={"versionType": "2", "owner": "DEVELOPER", "workspace": ""})
    assert mine.texts == [b"Hello, inactive\n"]
    done = ok(call(store, "import", "file", _binaries=[archive], session=MINE,
                   filename="demo.du", **{**IMPORT, "forceRemove": "1"}))
    assert (done["importSummary"]["revertCount"], done["importSummary"]["importCount"]) == \
        ("1", "6")
    # What an import wrote itself is no inactive version it finds.
    listed = ok(call(store, "list", "objects", session=MINE, name="*"))["objects"]
    ok(call(store, "delete", "revertObjects", session=MINE,
            objList=[{k: o[k] for k in ("package", "name", "suffix")} for o in listed]))
    twice = ok(call(store, "import", "fileList", _binaries=[archive, archive], session=MINE,
                    fileList=["a.du", "b.du"], **IMPORT))["importSummary"]
    assert (twice["revertCount"], twice["importCount"]) == ("0", "12")
    mine = call(store, "read", "object", session=MINE, object=README, winformat="0",
                version={"versionType": "2", "owner": "DEVELOPER", "workspace": ""})
    assert mine.texts == [b"Hello, world\n"]


def test_archives_of_one_import_that_share_objects_activate_each_once(store):
    answer = call(store, "export", "delivery_unit", **EXPORT)
    (archive,) = [b for b in answer.binaries if b]
    done = ok(call(store, "import", "fileList", _binaries=[archive, archive], session=MINE,
                   fileList=["a.du", "b.du"], **{**IMPORT, "forceRemove": "1",
                                                 "autoActivate": "1"}))
    summary = done["importSummary"]
    assert (summary["importCount"], summary["activateCount"], len(summary["headers"])) == \
        ("12", "6", 2)


def test_a_patch_holds_what_changed_in_its_span(store):
    patch = ok(call(store, "export", "delivery_unit_patch", **EXPORT,
                    tst_FROM="2025-03-15", tst_TO="2025-12-31"))["exportSummary"]
    assert ([o["name"] for o in patch["objects"]], patch["deletedObjects"]) == (["readme"], [OLD])


def test_language_export_import_and_undeploy(store):
    languages = call(store, "export", "languages", languages=["de", "fr"],
                     **{k: v for k, v in EXPORT.items() if k != "export_summary"})
    (archive,) = [b for b in languages.binaries if b]
    summary = ok(call(store, "import", "languages", _binaries=[archive], session=MINE,
                      filename="texts", onlyTestImport="0", contentProvided="1"))
    assert summary["importLanguageSummary"]["header"]["languages"] == ["de", "fr"]
    assert call(store, "import", "fileList", _binaries=[archive], session=MINE, fileList=["t"],
                **IMPORT).code == "40001"
    undeployed = ok(call(store, "undeploy", "delivery_unit", session=MINE,
                         delivery_unit="CALDER_DEMO", du_vendor="calder.example"))
    assert undeployed["undeploySummary"] == {"deletedObjectsCount": "6",
                                             "deletedPackagesCount": "4",
                                             "reassignedPackagesCount": "0"}
    assert ok(call(store, "list", "rootPackages"))["rootPackages"] == [{"package": "sandbox"}]


def test_every_request_of_the_catalogue_is_served():
    assert len(dispatch.CATALOGUE) == 55  # 54 requests, the export in two forms


def test_the_procedure_of_the_catalogue():
    procedure = procedures.find("sys.Repository_Rest")
    assert [(p.name, p.mode) for p in procedure.parameters] == [("REQUEST", 1), ("RESPONSE", 4)]
    assert procedure.run(None, [None]).outputs == [None]
    (reply,) = procedure.run(None, [frame(Message(b'{"action":"get","what":"contentVendor"}'))]
                             ).outputs
    assert json.loads(unframe(reply).json)["contentVendor"] == "calder.example"
