"""Writes the seed corpus of workspace_file_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's choice byte (0 the config file ".kelpConfig",
1 the status file ".kelpStatus", 2 an object's metadata file ".kelpMeta")
and the file's text as docs/workspace_files.md and the metadata writer lay
it out: tracked packages with escaped names, unknown members, status
records with and without base versions, conflicts, metadata of each
version type with and without its version, and copies with a member
missing, mistyped or cut short.
"""

from seed_corpus import write_seeds

CONFIG = ('{\n"name":"ws",\n"hostname":"host:30015",\n"user":"USER",\n"database":"",\n'
          '"key":"",\n"client_format_version":"0001.0001.0000",\n'
          '"trackedPackages":["a",\n"b.\\"c.d\\""],\n'
          '"comment":"members kelp does not know come last"\n}\n')
STATUS = ('{\n"name":"ws",\n"filenames":[{"filename":"pkg\\/a.txt","sha1value":'
          '"2845392438.1191608682.3124634993.2018558572.2630932637",'
          '"timest":"2020-06-01 09:05:03.007 UTC","baseversion":"7"},\n'
          '{"filename":"pkg\\/b.txt","sha1value":"...","timest":"","baseversion":"0"}],\n'
          '"conflicts":["pkg\\/b.txt"]\n}\n')
META = [
    '{"metadata":{"edit":"true","version_id":"7","last_changed_at":"t","type":"2"},'
    '"version":{"versionType":"2","owner":"U","workspace":"W"}}',
    '{"metadata":{"edit":"true","version_id":"1","activated_at":"a","activated_by":"b",'
    '"type":"1"},"version":{"versionType":"1"}}',
    '{"metadata":{"version_id":"1","type":"3","activated_at":"a","activated_by":"b",'
    '"is_deletion":"true"},"version":{"versionType":"3","versionNr":"4"}}',
    '{"metadata":{"version_id":"2","type":"2","last_changed_at":"t"}}',
    '{"metadata":{"version_id":"2","type":"2"},"version":{"versionType":"2","owner":"U",'
    '"workspace":""}}',
]


def seeds():
    yield b"\x00" + CONFIG.encode()
    yield b"\x00" + CONFIG.replace('"0001.0001.0000"', '"0002.0000.0000"').encode()
    yield b"\x00" + CONFIG.replace('\n"client_format_version":"0001.0001.0000",', '').encode()
    yield b"\x00" + '{"name":"ws","trackedPackages":"a","zz":[1,{"b":true}]}'.encode()
    yield b"\x00" + CONFIG[:60].encode()
    yield b"\x01" + STATUS.encode()
    yield b"\x01" + STATUS.replace(',"baseversion":"7"', '').encode()
    yield b"\x01" + '{"name":"ws","filenames":[{"filename":"..\\/x"}],"conflicts":[1]}'.encode()
    yield b"\x01" + STATUS[:90].encode()
    for meta in META:
        yield b"\x02" + meta.encode()
    yield b"\x02" + META[0][:50].encode()
    yield b"\x02" + b'{"metadata":{"version_id":"1","type":"9"}}'


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
