"""Ending the program while the bridge daemon runs, with its poll answered at moments from 0 to 300 ms after:

- "Quit Orvane" ends the process with code 0 at once (no crash from the daemon's late status event);
- relaunch_app leaves the asking page unanswered, ends the old copy with code 0 and always starts the new one.

argv[2] is "quit" or "relaunch"; ORVANE_E2E_DELAYS (comma-separated milliseconds) and ORVANE_E2E_REPEAT widen the
run (the stress runs).
"""

import json
import os
import signal
import sys
import threading
import time

from orvane_e2e import x11
from orvane_e2e.app import is_splash, program_file
from orvane_e2e.program import Program
from orvane_e2e.standin import Response
from orvane_e2e.startup import repetitions
from orvane_e2e.testing import expect_equal, run_checks, wait_until

QUIT = 7
RELAUNCH_TIMER = 0.1
SERVICE = "https://" + os.environ.get("ORVANE_SERVICE_HOST", "api.orvane.test")


def delays():
    text = os.environ.get("ORVANE_E2E_DELAYS", "0,150,300")
    return [int(part) / 1000.0 for part in text.split(",") if part.strip()]


class HeldPolls:
    """The service's bridge endpoint: each poll is held until release(), then answered `delay` seconds later."""

    def __init__(self, service):
        self.arrived = threading.Event()
        self.gate = threading.Event()
        self.delay = 0.0
        service.route("POST", "/api/bridge", self._poll)

    def _poll(self, request):
        try:
            body = json.loads(request.body)
        except ValueError:
            body = {}
        if body.get("action") != "poll":
            return Response.json({"ok": True})
        self.arrived.set()
        self.gate.wait(60)
        time.sleep(self.delay)
        return Response.json({"job": None})

    def release(self, delay):
        self.delay = delay
        self.gate.set()


def start_bridge(program):
    polls = HeldPolls(program.service)
    program.wait_handed_over()
    page = program.bridge_page()
    outcome, status = page.invoke("bridge_start", {"baseUrl": SERVICE, "tunnelId": "t-exit",
                                                   "connectorToken": "ov_bridge_exit", "allowedTargets": []})
    expect_equal((outcome, status.get("running") if isinstance(status, dict) else status), ("ok", True),
                 "bridge_start")
    assert polls.arrived.wait(30), "the daemon never polled"
    return polls, page


def copies_of(executable, besides):
    """Process ids running the program that `executable` starts, other than `besides` (this sandbox has a PID
    namespace of its own)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == besides:
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == program_file(executable):
                found.append(int(entry))
        except OSError:
            continue
    return found


def ended(pid):
    """The process is gone or a zombie; it may vanish between any two reads of /proc."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def end_new_copy(pid):
    os.kill(pid, signal.SIGTERM)
    wait_until(lambda: ended(pid), 30, message="the new copy to end")


def check_quit_ends_with_code_0_while_a_poll_is_answered(executable, action):
    if action != "quit":
        return
    for _ in range(repetitions()):
        for delay in delays():
            with Program(executable) as program:
                polls, _ = start_bridge(program)
                x11.choose_tray_menu_item(QUIT)
                polls.release(delay)
                code = program.app.wait_exit(30)
                expect_equal(code, 0, f"exit code with the poll answered {delay * 1000:.0f} ms after the quit "
                                      f"({program.app.output()[-1500:]})")


def check_relaunch_starts_the_new_copy_while_a_poll_is_answered(executable, action):
    if action != "relaunch":
        return
    for _ in range(repetitions()):
        for delay in delays():
            with Program(executable, args=["--e2e-relaunch"]) as program:
                polls, page = start_bridge(program)
                # From a timer: the relaunch takes the page down, and with it this DevTools call's answer.
                page.evaluate("window.__answer = 'none'; setTimeout(() => window.__ORVANE__.invoke('relaunch_app')"
                              ".then(v => { window.__answer = 'resolved ' + JSON.stringify(v); },"
                              " e => { window.__answer = 'rejected ' + e; }), 100); true")
                polls.release(RELAUNCH_TIMER + delay)
                answers = set()
                while program.app.running():
                    try:
                        answers.add(page.evaluate("window.__answer", timeout=2))
                    except Exception:  # noqa: BLE001 - the page ends with the old copy
                        break
                code = program.app.wait_exit(30)
                expect_equal(code, 0, f"exit code of the old copy, poll answered {delay * 1000:.0f} ms later "
                                      f"({program.app.output()[-1500:]})")
                expect_equal(answers - {"none"}, set(), "answers the page received")
                old = program.app.process.pid
                new = wait_until(lambda: copies_of(executable, old), 30, message="the new copy")
                program.app.devtools.wait_target(is_splash, 60, "splash page of the new copy")
                for pid in new:
                    end_new_copy(pid)


if __name__ == "__main__":
    sys.exit(run_checks(globals(), sys.argv[1], sys.argv[2]))
