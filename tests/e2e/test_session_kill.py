"""A session set ended by SIGKILL: the program is killed at moments of auth_store_set that it shows from outside (a file
of the session folder appearing, a call of its on the keyring's bus), started again, and auth_store_get must return
the old session or the new one. Which of the two it is may vary with the machine's pace; neither may be missing."""

import json
import os
import signal
import subprocess
import sys
import threading
import time

from orvane_e2e.app import App
from orvane_e2e.program import Program
from orvane_e2e.testing import deadline_after, expect_equal, patient

FOLDER = os.path.join(os.environ.get("XDG_DATA_HOME", ""), "Veldaro", "Orvane")
SESSION_FILE = os.path.join(FOLDER, "session.json")
MARKER = os.path.join(FOLDER, "session.resync")

SIXTEEN_CHUNKS = "a" * 14000
THREE_CHUNKS = "b" * 2600
OLD_THREE_CHUNKS = "c" * 2600
FILE_SIZED = "d" * 20000


class KeyringCalls:
    """The program's calls on the keyring (and its look on the bus for it, with which a command starts), as
    dbus-monitor sees them go by on the session bus."""

    def __init__(self):
        self.calls = []
        self._changed = threading.Condition()
        self._monitor = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Secret.Collection',member='CreateItem'",
             "type='method_call',interface='org.freedesktop.Secret.Item',member='Delete'",
             "type='method_call',member='NameHasOwner',arg0='org.freedesktop.secrets'"],
            stdout=subprocess.PIPE, text=True)
        self._ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self._ready.wait(patient(20)):
            raise AssertionError("dbus-monitor did not start monitoring")

    def _read(self):
        pending_create = False
        after_username = False
        for line in self._monitor.stdout:
            line = line.strip()
            if "member=NameLost" in line:  # the monitor has given up its name: it sees the traffic from now on
                self._ready.set()
            elif line.startswith("method call") and "member=NameHasOwner" in line:
                self._add("probe")
            elif line.startswith("method call") and "member=Delete" in line:
                self._add("delete")
            elif line.startswith("method call") and "member=CreateItem" in line:
                pending_create = True
            elif pending_create and line == 'string "username"':
                after_username = True
            elif after_username:
                self._add("create " + line.removeprefix("string ").strip('"'))
                pending_create = after_username = False

    def _add(self, call):
        with self._changed:
            self.calls.append(call)
            self._changed.notify_all()

    def mark(self):
        with self._changed:
            return len(self.calls)

    def wait(self, call, nth, since):
        with self._changed:
            if not self._changed.wait_for(lambda: self.calls[since:].count(call) >= nth, patient(30)):
                raise AssertionError(f"no {call!r} #{nth}; seen {self.calls[since:]}")

    def stop(self):
        self._monitor.kill()
        self._monitor.wait()


def file_appears(path):
    def wait(_calls, _since):
        deadline = deadline_after(30)
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError(f"{path} never appeared")
            time.sleep(0.0005)
    return wait


def keyring_call(call, nth=1):
    return lambda calls, since: calls.wait(call, nth, since)


# (name, old session, new session, the event the kill follows): sixteen chunks to three, and three chunks to the file.
MOMENTS = [
    ("chunks: command started", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("probe")),
    ("chunks: session file written", SIXTEEN_CHUNKS, THREE_CHUNKS, file_appears(SESSION_FILE)),
    ("chunks: marker written", SIXTEEN_CHUNKS, THREE_CHUNKS, file_appears(MARKER)),
    ("chunks: first deletion", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("delete")),
    ("chunks: ninth deletion", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("delete", 9)),
    ("chunks: old count deleted", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("delete", 17)),
    ("chunks: first chunk written", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("create session_0")),
    ("chunks: last chunk written", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("create session_2")),
    ("chunks: count written", SIXTEEN_CHUNKS, THREE_CHUNKS, keyring_call("create session_chunks")),
    ("to file: session file written", OLD_THREE_CHUNKS, FILE_SIZED, file_appears(SESSION_FILE)),
    ("to file: first deletion", OLD_THREE_CHUNKS, FILE_SIZED, keyring_call("delete")),
    ("to file: old count deleted", OLD_THREE_CHUNKS, FILE_SIZED, keyring_call("delete", 4)),
]


def shown(value):
    if value is None:
        return "null"
    return f"{value[:1]!r} x {len(value)}" if isinstance(value, str) else repr(value)


def restart(program, run):
    """Kills the program where it stands, starts it again and returns the page commands go through."""
    os.kill(program.app.process.pid, signal.SIGKILL)
    program.app.process.wait()
    program.app.stop()
    program.app = App(program.app.executable, program.app.args, log_name=f"app-{run}")
    program.app.start()
    return program.keep_splash()


def main():
    failures = []
    with Program(sys.argv[1]) as program:
        page = program.keep_splash()
        calls = KeyringCalls()
        try:
            for run, (moment, old, new, wait) in enumerate(MOMENTS, 1):
                expect_equal(page.invoke("auth_store_set", {"value": old}), ("ok", None), f"{moment}: old session")
                expect_equal(os.path.exists(SESSION_FILE) or os.path.exists(MARKER), False,
                             f"{moment}: the session folder before the set")
                since = calls.mark()
                page.evaluate("window.__ORVANE__.invoke('auth_store_set', {value: %s}); true" % json.dumps(new))
                wait(calls, since)
                page = restart(program, run)
                outcome, got = page.invoke("auth_store_get")
                found = "old" if got == old else "new" if got == new else f"NEITHER ({outcome}: {shown(got)})"
                print(f"  {moment:34} -> {found}", flush=True)
                if found not in ("old", "new"):
                    failures.append(moment)
                leftovers = [name for name in os.listdir(FOLDER) if name.startswith(".session.")]
                expect_equal(leftovers, [], f"{moment}: temporary files of the session folder after a get")
        finally:
            calls.stop()
        if failures:
            print("---- program output ----\n" + program.app.output()[-4000:], flush=True)
    print(f"{len(MOMENTS) - len(failures)} moments passed, {len(failures)} failed: {failures}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
