"""The tab-separated case tables of the kelp tests (testdata/ folders) as
kelp/base/testing/case_table.h reads them: a line is fields separated by
tabs; inside a field %HH is the byte HH and %% a '%', every other byte
itself; lines that are empty or begin with '#' are comments."""


def unescape(field):
    """The bytes of one field."""
    out = bytearray()
    raw = field.encode('latin-1')
    i = 0
    while i < len(raw):
        if raw[i:i + 1] == b'%':
            if raw[i + 1:i + 2] == b'%':
                out += b'%'
                i += 2
            else:
                out.append(int(raw[i + 1:i + 3], 16))
                i += 3
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def rows(path):
    """(line number, the fields' bytes) of each line of the table that is
    not a comment."""
    with open(path, encoding='latin-1') as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            yield number, [unescape(f) for f in line.split('\t')]
