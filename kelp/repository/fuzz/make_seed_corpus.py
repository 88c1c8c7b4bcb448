"""Writes the seed corpus of repository_reply_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are "repoV2" frames built here with struct (the six magic bytes,
the attachment count, the JSON length and text, then text and binary parts,
every number 32-bit little-endian) around replies of every response that
reads records, with attachments, and copies of them with one header field
broken (lengths past the end, negative, counts too large) or cut short, so
that the fuzzer starts at the edges of the frame and of each record.
"""

import hashlib
import os
import struct
import sys

UNIT = ('{"name":"du","vendor":"v","caption":"c","responsible":"r","version":"1",'
        '"version_sp":"0","version_patch":"0","lastUpdate":"l","ctlgID":"i",'
        '"sp_CTLG_ID":"s","compath":"p"}')
OBJECT = '{"package":"a.b","name":"n","suffix":"s"}'
META = '{"version_id":"3","type":"1","activated_at":"t","activated_by":"u"}'
HEADER = ('{"exportType":"1","exportVersion":"4","exportTime":"t","sourceSystem":"S",'
          '"languages":["de"],"deliveryUnit":' + UNIT + '}')
RESULT = ('{"object":' + OBJECT + ',"error-code":"9","error-msg":"x (line 12)",'
          '"location":"L","severity":"3","timestamp":"T"}')
PACKAGE = ('{"package":"p","src_system":"","description":"","responsible":"","orig_lang":"",'
           '"structural":"","delivery_unit":"","du_vendor":"","transportable":"","content":"",'
           '"text_collection":"","text_status":"","text_terminology_domain":"",'
           '"hints_for_translation":""}')

REPLIES = [
    '{}',
    '{"error-code":"40132","error-msg":"m","error-arg":"a"}',
    '{"activationID":"1","checkResults":[' + RESULT + '],"changeID":"C"}',
    '{"changes":[{"changeID":"C","status":"1","entries":[' + OBJECT +
    '],"contributors":[{"user":"U","status":"2"}]}]}',
    '{"exportSummary":{"deliveryUnit":' + UNIT + ',"packages":[' + PACKAGE +
    '],"objects":[{"object":' + OBJECT + ',"metadata":' + META +
    '}],"deletedObjects":[' + OBJECT + '],"changes":["C"]}}',
    '{"importSummary":{"revertCount":"1","importCount":"2","activateCount":"3",'
    '"deleteCount":"4","changeID":"C","header":' + HEADER + ',"headers":[' + HEADER + ']}}',
    '{"importLanguageSummary":{"textCount":"1","importCount":"2","packageTextCount":"3",'
    '"header":' + HEADER + '}}',
    '{"history":[{"activateAt":"t","activatedBy":"u","versionId":"2","isDeletion":"1"},'
    '{"activateAt":"t","activatedBy":"u","versionId":"1"}]}',
    '{"deliveryUnit":' + UNIT + '}',
    PACKAGE,
    '{"metadata":' + META + ',"version":{"versionType":"2","owner":"U","workspace":"W"}}',
    '{"objects":[' + OBJECT + ']}',
    '{"successfulObjects":[{"object":' + OBJECT + ',"metadata":' + META +
    ',"error":{"error-code":"0","error-msg":"","error-arg":""}}],"errorObjects":[]}',
    '{"packages":[{"package":"a"}],"rootPackages":[{"package":"r"}]}',
    '{"objectTypes":[{"objectType":"t","description":"d","fileExtension":"e",'
    '"mimeType":"m","useCData":"1"}]}',
    '{"workspaces":[{"user":"U","workspace":""}],"deliveryUnits":[{"name":"a","vendor":"v"}]}',
    '{"undeploySummary":{"deletedObjectsCount":"1","deletedPackagesCount":"2",'
    '"reassignedPackagesCount":"3"}}',
    '{"version":"38"}',
]


def frame(json_text, pairs):
    body = struct.pack("<i", len(json_text)) + json_text
    for text, binary in pairs:
        body += struct.pack("<i", len(text)) + text + struct.pack("<i", len(binary)) + binary
    return b"repoV2" + struct.pack("<i", 2 * len(pairs) + 1) + body


def broken(seed):
    """Copies of a frame with its count or JSON length broken, or cut."""
    for count in (0, -1, 2, 3, 0x7FFFFFFF):
        yield seed[:6] + struct.pack("<i", count) + seed[10:]
    for length in (-1, len(seed), 0x7FFFFFFF):
        yield seed[:10] + struct.pack("<i", length) + seed[14:]
    for cut in (13, 14, len(seed) - 1):
        yield seed[:cut]


def main(argv):
    os.makedirs(argv[1], exist_ok=True)
    seeds = []
    for reply in REPLIES:
        text = reply.encode()
        seeds.append(frame(text, []))
        seeds.append(frame(text, [(b"content", b""), (b"", bytes(range(256)))]))
    seeds += [s for seed in seeds[:4] for s in broken(seed)]
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(argv[1], name), "wb") as out:
            out.write(seed)


if __name__ == "__main__":
    main(sys.argv)
