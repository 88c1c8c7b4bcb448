"""The repository a server run starts with: a delivery unit, packages (one
of non-ASCII name), objects of text and binary content with their
histories, inactive versions of the user DEVELOPER in the workspace without
a name and in "ws one", and two changes.

| object | versions |
|---|---|
| calder.demo/readme.txt | 1, 2 active; inactive in DEVELOPER's empty workspace |
| calder.demo/settings.json | 1 |
| calder.demo/texts.properties | 1 (UTF-8 text with non-ASCII letters) |
| calder.demo/big.txt | 1, 3,000 bytes (a reply longer than 1,024 bytes) |
| calder.demo.grüße/größe.txt | 1 |
| calder.tools/logo.png | 1, binary content with zero bytes |
| calder.tools/old.txt | 1, then 2 a deletion (no active version) |
| calder.demo/new.txt | inactive only, DEVELOPER's "ws one" |
"""

DATABASE_NAME = "CALDER"
API_VERSION = 16
SCHEMA_VERSION = 40
USER = "DEVELOPER"
CONTENT_VENDOR = "calder.example"
MIN_EXPORT_VERSION, MAX_EXPORT_VERSION = "1", "2"

OBJECT_TYPES = [  # type, description, extension, MIME type, a file, text content
    ("TEXT", "Plain text", "txt", "text/plain", 1, 1),
    ("JSON", "JSON document", "json", "application/json", 1, 1),
    ("PROPERTIES", "Text properties", "properties", "text/plain", 1, 1),
    ("PNG", "PNG image", "png", "image/png", 1, 0),
    ("BINARY", "Binary file", "bin", "application/octet-stream", 1, 0),
    ("SCHEDULE", "Runtime schedule", "", "", 0, 0),
]

DELIVERY_UNITS = [
    ("CALDER_DEMO", "calder.example", "Calder demo content", "DEVELOPER", "1", "0", "2",
     "2025-03-01 10:00:00.0000000", "", "", ""),
]


def _package(name, description, delivery_unit="", vendor=""):
    return (name, "CALDER", description, "DEVELOPER", "en", "0", delivery_unit, vendor, "1",
            "1", "", "", "", "")


PACKAGES = [
    _package("calder", "The root of the demo", "CALDER_DEMO", "calder.example"),
    _package("calder.demo", "Demo objects", "CALDER_DEMO", "calder.example"),
    _package("calder.demo.grüße", "Grüße und Größen", "CALDER_DEMO", "calder.example"),
    _package("calder.tools", "Tool objects", "CALDER_DEMO", "calder.example"),
    _package("sandbox", "A package of no delivery unit"),
]

_T1, _T2, _T3 = "2025-03-01 10:00:00.0000000", "2025-04-01 10:00:00.0000000", \
    "2025-05-01 10:00:00.0000000"
BIG = "".join(f"line {i:04d} of a long text\n" for i in range(120)).encode()[:3000]

# package, name, suffix, kind, owner, workspace, version id, deletion, content, at, by
VERSIONS = [
    ("calder.demo", "readme", "txt", 1, "", "", 1, 0, b"Hello\n", _T1, USER),
    ("calder.demo", "readme", "txt", 1, "", "", 2, 0, b"Hello, world\n", _T2, USER),
    ("calder.demo", "readme", "txt", 2, USER, "", 2, 0, b"Hello, inactive\n", _T3, USER),
    ("calder.demo", "settings", "json", 1, "", "", 1, 0, b'{"mode": "demo"}\n', _T1, USER),
    ("calder.demo", "texts", "properties", 1, "", "", 1, 0,
     "greeting=Grüße\n".encode(), _T1, USER),
    ("calder.demo", "big", "txt", 1, "", "", 1, 0, BIG, _T1, USER),
    ("calder.demo.grüße", "größe", "txt", 1, "", "", 1, 0, "Größe: 1 m²\n".encode(), _T1,
     USER),
    ("calder.tools", "logo", "png", 1, "", "", 1, 0, b"\x89PNG\r\n\x1a\n\x00\xff\x00", _T1,
     USER),
    ("calder.tools", "old", "txt", 1, "", "", 1, 0, b"old\n", _T1, USER),
    ("calder.tools", "old", "txt", 1, "", "", 2, 1, b"", _T2, "SOMEONE"),
    ("calder.demo", "new", "txt", 2, USER, "ws one", 0, 0, b"brand new\n", _T3, USER),
]

CHANGES = [  # change id, source system, number, status, description, at, by, released
    ("CALDER//1", "CALDER", 1, 1, "First change", _T2, USER, "", ""),
    ("CALDER//2", "CALDER", 2, 2, "Released change", _T1, USER, _T2, USER),
]
CHANGE_ENTRIES = [("CALDER//1", "calder.demo", "readme", "txt"),
                  ("CALDER//2", "calder.demo", "settings", "json")]
CONTRIBUTORS = [("CALDER//1", USER, 1, "", ""), ("CALDER//2", USER, 2, "done", _T2)]
