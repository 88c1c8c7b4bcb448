"""Starting the servers and peers as a C++ test does: a process of
`python3 -m calder_testserver.<module>`, its port read from the port file
within a bound, SIGTERM at the end.

    with started("serve", "--init-then", "close", tmp_path=tmp) as server:
        server.port, server.log_events()
"""

import contextlib
import json
import os
import pathlib
import signal
import subprocess
import sys
import time

PACKAGE_ROOT = pathlib.Path(__file__).resolve().parents[2]  # testserver/
START_BOUND = 20.0


class Started:
    def __init__(self, process: subprocess.Popen, port: int, log: pathlib.Path):
        self.process = process
        self.port = port
        self.log = log

    def log_events(self, event: str | None = None) -> list[dict]:
        if not self.log.exists():
            return []
        # The server may be writing its next line as this reads: only the
        # lines already ended count.
        written = self.log.read_bytes()
        ended = written[:written.rfind(b"\n") + 1].decode("utf-8")
        events = [json.loads(line) for line in ended.splitlines()]
        return [e for e in events if event is None or e["event"] == event]

    def wait_for_event(self, event: str, bound: float = 10.0, where=None) -> list[dict]:
        """The events of that name, once one of them meets where (any, when
        where is None) or the bound has passed."""
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            found = self.log_events(event)
            if any(where is None or where(e) for e in found):
                return found
            time.sleep(0.02)
        raise AssertionError(f"no {event!r} event within {bound} s")


def environment() -> dict:
    return {**os.environ, "PYTHONPATH": str(PACKAGE_ROOT), "PYTHONDONTWRITEBYTECODE": "1"}


def wait_for_file(path: pathlib.Path, process: subprocess.Popen, bound: float) -> str:
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if path.exists():
            return path.read_text()
        if process.poll() is not None:
            raise AssertionError(f"process ended with {process.returncode}: "
                                 f"{process.stderr.read().decode(errors='replace')}")
        time.sleep(0.02)
    raise AssertionError(f"{path} did not appear within {bound} s")


@contextlib.contextmanager
def started(module: str, *args: str, tmp_path: pathlib.Path, lifetime: float = 900,
            stdin=subprocess.DEVNULL, port_switch: str = "--port-file", read_port=int):
    """The module running; stopped with SIGTERM (bounded) on leaving. The
    system launcher takes port_switch="--ports-file", read_port=json.loads:
    its port is then a dict of member name to port."""
    tmp_path.mkdir(parents=True, exist_ok=True)
    number = len(list(tmp_path.glob("*.port")))
    port_file = tmp_path / f"{module}-{number}.port"
    log = tmp_path / f"{module}-{number}.log"
    process = subprocess.Popen(
        [sys.executable, "-m", f"calder_testserver.{module}", *args, port_switch,
         str(port_file), "--lifetime", str(lifetime), "--log", str(log)],
        stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(),
        cwd=PACKAGE_ROOT)
    try:
        port = read_port(wait_for_file(port_file, process, START_BOUND))
        yield Started(process, port, log)
    finally:
        stop(process)


def stop(process: subprocess.Popen, bound: float = 10.0) -> int:
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(bound)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for pipe in (process.stdout, process.stderr, process.stdin):
        if pipe:
            pipe.close()
    return process.returncode
