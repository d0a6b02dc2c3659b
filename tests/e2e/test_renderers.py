"""Renderers: the program's own pages share one renderer and the console's pages another, however many windows
show them. A renderer that ends takes only the windows of its own site with it, and those come back by themselves:
a console window at the console page it showed, the program's own windows at their page. What the old page listened
to goes with it, and the bridge daemon goes on as if nothing happened."""

import os
import signal
import sys

from orvane_e2e import ui, x11
from orvane_e2e.app import CONSOLE_ORIGIN, is_console, is_local, is_main
from orvane_e2e.local_service import LocalService
from orvane_e2e.page_back import answers_an_event_round_trip, back
from orvane_e2e.program import Program
from orvane_e2e.service_api import ServiceApi
from orvane_e2e.testing import expect_equal, run_checks, wait_until

CALL_MOXEN, QUICK_ASK, LOCAL_BRIDGE = 1, 2, 6
SERVICE = "https://api.orvane.test"
TUNNEL, TOKEN = "t-renderers", "ov_bridge_renderers"


def renderers(root):
    """The pids of the renderers under the program (the engine's zygote, which starts them, is its child)."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                children.setdefault(int(stat.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        pending.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"--type=renderer" in cmdline.read():
                    found.append(pid)
        except OSError:
            continue
    return sorted(found)


def marked_page(program, target_id):
    """The page of a target, marked so that a new document in it is told from the old one."""
    page = program.app.devtools.page(lambda t: t["id"] == target_id, 30, "the page")
    page.evaluate("window.__before_end = 1; true")
    return page


def open_from_tray(program, item, predicate, what):
    x11.choose_tray_menu_item(item)
    page = program.app.devtools.page(predicate, 30, what)
    page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    return page


class Fixture:
    def __init__(self, program, api, local):
        self.program, self.api, self.local = program, api, local
        self.pid = None
        self.console_renderer = None
        self.targets = {}


def check_a_killed_console_renderer_brings_main_back_at_its_page(fixture):
    program = fixture.program
    fixture.pid = program.app.process.pid
    program.wait_handed_over()
    main_id = program.app.main_target()["id"]
    main = marked_page(program, main_id)
    # The console moved on inside its page: the page comes back there, not at the start URL.
    main.evaluate("history.pushState(null, '', '/orvane/reviews?app=desktop'); true")
    # Once the splash's renderer has gone, the only one left is the console's.
    console = wait_until(lambda: (lambda found: found if len(found) == 1 else None)(renderers(fixture.pid)), 20,
                         message="the console's renderer alone")[0]
    os.kill(console, signal.SIGKILL)
    main = back(program, is_main)
    program.app.main_id = main.target["id"]
    expect_equal(main.evaluate("location.href"), CONSOLE_ORIGIN + "/orvane/reviews?app=desktop", "main's address")
    expect_equal(main.evaluate("document.getElementById('path').textContent"), "/orvane/reviews?app=desktop", "main's page")
    answers_an_event_round_trip(main, "main")
    assert console not in renderers(fixture.pid), "the killed renderer is still there"
    x11.wait_visible_count("^Orvane$", 1)
    fixture.console_renderer = wait_until(lambda: (lambda found: found if len(found) == 1 else None)(
        renderers(fixture.pid)), 20, message="one renderer again")[0]


def check_four_windows_run_in_two_renderers(fixture):
    program = fixture.program
    pages = {
        "moxen": open_from_tray(program, CALL_MOXEN, lambda t: is_console(t) and "floatingBar=1" in t["url"],
                                "MOXEN"),
        "bridge": open_from_tray(program, LOCAL_BRIDGE, is_local("/bridge"), "Local Bridge"),
        "quick ask": open_from_tray(program, QUICK_ASK, is_local("/spotlight"), "Quick Ask"),
    }
    fixture.targets = {name: page.target["id"] for name, page in pages.items()}
    fixture.targets["main"] = program.app.main_target()["id"]
    # The splash's renderer may still be on its way out: wait for the count to settle at the two sites.
    wait_until(lambda: len(renderers(fixture.pid)) == 2, 20,
               message=f"two renderers (have {renderers(fixture.pid)})")
    for name, target in fixture.targets.items():
        expect_equal(marked_page(program, target).evaluate("1 + 1"), 2, f"{name} answers")


def check_the_local_renderer_ends_while_the_bridge_runs(fixture):
    program, api, local = fixture.program, fixture.api, fixture.local
    bridge = program.app.devtools.page(lambda t: t["id"] == fixture.targets["bridge"], 10, "Local Bridge")
    outcome, status = bridge.invoke("bridge_start", {"baseUrl": SERVICE, "tunnelId": TUNNEL, "connectorToken": TOKEN,
                                                     "allowedTargets": [local.origin]})
    expect_equal((outcome, status["running"]), ("ok", True), f"bridge_start ({status!r})")
    ui.wait_text(bridge, "Local Bridge: Connected (")
    local_renderer = next(pid for pid in renderers(fixture.pid) if pid != fixture.console_renderer)
    os.kill(local_renderer, signal.SIGKILL)

    # A job queued while the page is gone still goes through.
    api.queue_job(TUNNEL, {"id": "job-during", "target": local.origin, "method": "get", "path": "/during"})
    expect_equal(api.wait_result("job-during")["resultStatus"], 200, "the job queued while the page was gone")

    bridge = back(program, is_local("/bridge"))
    ui.wait_text(bridge, "Local Bridge: Connected (")
    # The daemon counts the job once the service has taken its result: the log line comes with the count.
    ui.wait_text(bridge, f"Forwarded GET -> {local.origin}/during (200)")
    outcome, status = bridge.invoke("bridge_status")
    expect_equal((outcome, status["running"], status["tunnelId"]), ("ok", True, TUNNEL), "bridge_status after")
    assert status["jobsCompleted"] >= 1, status
    answers_an_event_round_trip(bridge, "bridge")
    api.queue_job(TUNNEL, {"id": "job-after", "target": local.origin, "method": "get", "path": "/after"})
    expect_equal(api.wait_result("job-after")["resultStatus"], 200, "the job queued after the page came back")
    ui.wait_text(bridge, f"Forwarded GET -> {local.origin}/after (200)")
    spotlight = back(program, is_local("/spotlight"))
    expect_equal(spotlight.evaluate("location.hash"), "#/spotlight", "Quick Ask's route")

    # The console's windows were not touched: their documents are the same ones.
    for name in ("main", "moxen"):
        page = program.app.devtools.page(lambda t, n=name: t["id"] == fixture.targets[n], 10, name)
        expect_equal(page.evaluate("window.__before_end"), 1, f"{name}'s document after the local renderer ended")
    assert fixture.console_renderer in renderers(fixture.pid), "the console's renderer went too"
    assert program.app.running(), "the renderer's end ended the program"
    expect_equal(bridge.invoke("bridge_stop")[0], "ok", "bridge_stop")


def main(executable):
    program = Program(executable)
    api = ServiceApi(program.service)
    api.connector_tokens[TUNNEL] = TOKEN
    with LocalService() as local, program:
        failed = run_checks(globals(), Fixture(program, api, local))
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
