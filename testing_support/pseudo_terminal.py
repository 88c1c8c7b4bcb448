"""What the tests of the programs that read a password from a terminal
need of the pseudo-terminal they run them on."""
import os
import select


def pending_output(master):
    """The bytes the master side of a pseudo-terminal holds now (what the
    terminal echoed of the input, among them), read without waiting; an
    error or the end of the terminal ends the read."""
    got = b''
    while select.select([master], [], [], 0)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got
