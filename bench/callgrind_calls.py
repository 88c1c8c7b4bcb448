"""The call records of a callgrind profile, for the scripts that count
instructions and calls in one (query_cost_callgrind.py,
query_cost_commit_callgrind.py)."""
import re


def call_records(path):
    """Each call record of the profile at `path`: (caller, callee, calls,
    inclusive instructions), with the names the profile compresses to ids
    written out."""
    names = {}  # compressed id -> name

    def name_of(text):
        m = re.match(r'\((\d+)\)(?: (.*))?', text)
        if not m:
            return text
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), '')

    fn = callee = ''
    calls = 0
    pending = False  # the line after calls= holds the call's inclusive cost
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if pending:
                pending = False
                yield fn, callee, calls, int(line.split()[1])
            elif line.startswith('fn='):
                fn = name_of(line[3:])
            elif line.startswith('cfn='):
                callee = name_of(line[4:])
            elif line.startswith('calls='):
                calls = int(line[6:].split()[0])
                pending = True
