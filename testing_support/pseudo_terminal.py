"""What the tests of the programs that read a password from a terminal
need of the pseudo-terminal they run them on."""
import os
import select


def read_chunk(master):
    """What one read of the master side of a pseudo-terminal gives: b'' at
    its end or on an error (the program on it has ended)."""
    try:
        return os.read(master, 4096)
    except OSError:
        return b''


def pending_output(master):
    """The bytes the master side of a pseudo-terminal holds now (what the
    terminal echoed of the input, among them), read without waiting; its
    end ends the read."""
    got = b''
    while select.select([master], [], [], 0)[0]:
        chunk = read_chunk(master)
        if not chunk:
            break
        got += chunk
    return got
