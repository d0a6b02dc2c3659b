"""SIGTERM, SIGINT and SIGHUP quit the program as the tray's "Quit Orvane" does, from start-up on: exit code 0, and
nothing of the program's left behind: no single-instance socket, no file outside its profile folders, no engine
helper process, no bridge poll still open. A second quit signal during that quit ends the process at once, by that
signal."""

import json
import os
import signal
import sys
import threading

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.standin import Response
from orvane_e2e.testing import expect_equal, run_checks, wait_until

QUIT = 7
SERVICE = "https://" + os.environ.get("ORVANE_SERVICE_HOST", "api.orvane.test")
HOME = os.environ.get("HOME", "/nonexistent")


def temporary_files():
    """What lies in the sandbox's private /tmp (its runtime folder included) outside the home folder, whose profile
    data the program keeps by design, and outside the folders of the real /tmp that the sandbox binds back (a
    checkout or build tree there, where other tests write their artifacts meanwhile)."""
    found = set()
    for root, folders, files in os.walk("/tmp"):
        folders[:] = [f for f in folders
                      if os.path.join(root, f) != HOME and not os.path.ismount(os.path.join(root, f))]
        found.update(os.path.join(root, name) for name in files + folders)
    return found


def processes():
    """Command lines of every process in the sandbox's PID namespace."""
    found = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                found[int(entry)] = cmdline.read().replace(b"\0", b" ").decode(errors="replace")
        except (OSError, ValueError):
            continue
    return found


class HeldPoll:
    """The service's bridge endpoint, holding the daemon's first poll unanswered until the check ends."""

    def __init__(self, service):
        self.request = None
        self.arrived = threading.Event()
        self.released = threading.Event()
        self.dropped = threading.Event()
        service.route("POST", "/api/bridge", self._poll)

    def _poll(self, request):
        try:
            action = json.loads(request.body).get("action")
        except ValueError:
            action = None
        if action != "poll" or self.arrived.is_set():
            return Response.json({"ok": True})
        self.request = request
        self.arrived.set()
        if request.wait_dropped(self.released):
            self.dropped.set()
        return Response.json({"job": None})


def sockets():
    return {p for p in temporary_files() if p.endswith(".sock")}


# Each brings the program to its moment and gives the sockets there, the program's single-instance socket among them.
def before_the_event_loop(program):
    wait_until(lambda: "services initialised" in program.app.output(), 60, message="the services to start")
    return sockets()


def while_the_splash_shows(program):
    program.app.splash()
    return sockets()


def with_a_bridge_poll_in_flight(program):
    program.held = HeldPoll(program.service)
    program.wait_handed_over()
    page = program.bridge_page()
    outcome, status = page.invoke("bridge_start", {"baseUrl": SERVICE, "tunnelId": "t-quit",
                                                   "connectorToken": "ov_bridge_quit", "allowedTargets": []})
    expect_equal((outcome, status.get("running") if isinstance(status, dict) else status), ("ok", True),
                 "bridge_start")
    assert program.held.arrived.wait(30), "the daemon never polled"
    return sockets()


def during_a_quit_from_the_tray(program):
    program.wait_handed_over()
    seen = sockets()
    x11.choose_tray_menu_item(QUIT)
    return seen


# (moment, what brings the program there, the signal)
MOMENTS = [
    ("before the event loop runs", before_the_event_loop, signal.SIGHUP),
    ("while the splash page shows", while_the_splash_shows, signal.SIGINT),
    ("with a bridge poll in flight", with_a_bridge_poll_in_flight, signal.SIGTERM),
    ("during a quit from the tray", during_a_quit_from_the_tray, signal.SIGTERM),
]


def check_a_quit_signal_quits_with_code_0_and_leaves_nothing(executable):
    for moment, reach, sent in MOMENTS:
        what = f"{sent.name} {moment}"
        files_before = temporary_files()
        processes_before = set(processes())
        program = Program(executable, env={"ORVANE_STARTUP_TRACE": "1"})
        program.held = None
        try:
            with program:
                made = reach(program) - files_before
                assert made, f"{what}: no single-instance socket seen"
                try:
                    os.kill(program.app.process.pid, sent)
                except ProcessLookupError:
                    pass  # the tray's quit was quicker
                expect_equal(program.app.wait_exit(60), 0, f"{what}: exit code ({program.app.output()[-1500:]})")
                left = {p for p in temporary_files() - files_before if not p.endswith(".log")}
                expect_equal(sorted(left), [], f"{what}: files left in /tmp and the runtime folder")
                # The engine's helper processes end with the program.
                wait_until(lambda: set(processes()) <= processes_before, 30,
                           message=f"{what}: the program's processes to end: {processes()}")
                if program.held is not None:
                    # The daemon's request went with the process, unanswered.
                    assert program.held.dropped.wait(30), f"{what}: the bridge poll was still open"
        finally:
            if program.held is not None:
                program.held.released.set()


def check_a_second_signal_during_the_quit_ends_the_program_at_once(executable):
    with Program(executable) as program:
        program.wait_handed_over()
        pid = program.app.process.pid
        # Stopped, the program takes both signals only when it runs again: the first begins the quit, the second
        # arrives during it, whichever of the two comes first.
        os.kill(pid, signal.SIGSTOP)
        wait_until(lambda: open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] == "T", 10,
                   message="the program to stop")
        os.kill(pid, signal.SIGTERM)
        os.kill(pid, signal.SIGINT)
        os.kill(pid, signal.SIGCONT)
        code = program.app.wait_exit(30)
        assert code in (-signal.SIGTERM, -signal.SIGINT), f"exit status {code}: the second signal did not end it"


if __name__ == "__main__":
    sys.exit(run_checks(globals(), sys.argv[1]))
