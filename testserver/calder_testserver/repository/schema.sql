-- The repository of the test server, one SQLite database per server run.
CREATE TABLE facts (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE object_types (
    object_type TEXT PRIMARY KEY, description TEXT NOT NULL, extension TEXT NOT NULL,
    mime_type TEXT NOT NULL, is_file INTEGER NOT NULL, text_content INTEGER NOT NULL);
CREATE TABLE delivery_units (
    name TEXT NOT NULL, vendor TEXT NOT NULL, caption TEXT NOT NULL, responsible TEXT NOT NULL,
    version TEXT NOT NULL, version_sp TEXT NOT NULL, version_patch TEXT NOT NULL,
    last_update TEXT NOT NULL, ctlg_id TEXT NOT NULL, sp_ctlg_id TEXT NOT NULL,
    compath TEXT NOT NULL, PRIMARY KEY (name, vendor));
CREATE TABLE packages (
    package TEXT PRIMARY KEY, src_system TEXT NOT NULL, description TEXT NOT NULL,
    responsible TEXT NOT NULL, orig_lang TEXT NOT NULL, structural TEXT NOT NULL,
    delivery_unit TEXT NOT NULL, du_vendor TEXT NOT NULL, transportable TEXT NOT NULL,
    content TEXT NOT NULL, text_collection TEXT NOT NULL, text_status TEXT NOT NULL,
    text_terminology_domain TEXT NOT NULL, hints_for_translation TEXT NOT NULL);
-- kind 1: every activated version of an object (its history; the highest
-- number is the active one, unless it is a deletion); kind 2: the inactive
-- version of an owner's workspace, numbered as the version it was written on.
-- change_number: the id of the change a version was activated in;
-- released_at: when that change was released.
CREATE TABLE versions (
    package TEXT NOT NULL, name TEXT NOT NULL, suffix TEXT NOT NULL,
    kind INTEGER NOT NULL, owner TEXT NOT NULL DEFAULT '', workspace TEXT NOT NULL DEFAULT '',
    version_id INTEGER NOT NULL, deletion INTEGER NOT NULL DEFAULT 0, content BLOB NOT NULL,
    changed_at TEXT NOT NULL, changed_by TEXT NOT NULL, object_status TEXT NOT NULL DEFAULT '',
    change_number TEXT NOT NULL DEFAULT '', released_at TEXT NOT NULL DEFAULT '',
    UNIQUE (package, name, suffix, kind, owner, workspace, version_id));
CREATE TABLE changes (
    change_id TEXT PRIMARY KEY, src_system TEXT NOT NULL, change_number INTEGER NOT NULL,
    status INTEGER NOT NULL, description TEXT NOT NULL, created_at TEXT NOT NULL,
    created_by TEXT NOT NULL, released_at TEXT NOT NULL DEFAULT '',
    released_by TEXT NOT NULL DEFAULT '');
CREATE TABLE change_entries (
    change_id TEXT NOT NULL, package TEXT NOT NULL, name TEXT NOT NULL, suffix TEXT NOT NULL,
    UNIQUE (change_id, package, name, suffix));
CREATE TABLE contributors (
    change_id TEXT NOT NULL, user TEXT NOT NULL, status INTEGER NOT NULL,
    description TEXT NOT NULL DEFAULT '', validated_at TEXT NOT NULL DEFAULT '',
    UNIQUE (change_id, user));
