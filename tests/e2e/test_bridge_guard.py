"""The bridge commands through the real program: the Local Bridge page's calls reach the command bodies, the
a detached window that shows the same page is refused them (its window group gets no application command), and "bridge://status" reaches
listeners in two windows."""

import sys

from orvane_e2e import ui
from orvane_e2e.app import is_local
from orvane_e2e.program import listen_script, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

SERVICE = "https://api.orvane.test"
BOTH_ORIGINS = "https://api.orvane.test or https://console.orvane.test"
VALID = {"baseUrl": SERVICE + "/ignored/path?q=1", "tunnelId": " t-guard ", "connectorToken": "ov_bridge_guard",
         "allowedTargets": [" http://127.0.0.1:9/x ", "", "http://localhost:3000"]}


def start_args(**changes):
    return {**VALID, **changes}


def status_of(page):
    outcome, status = page.invoke("bridge_status")
    expect_equal(outcome, "ok", f"bridge_status ({status!r})")
    return status


def check_setup(program):
    program.splash_page = program.keep_splash()
    outcome, value = program.splash_page.invoke("open_bridge_window")
    expect_equal(outcome, "ok", f"open_bridge_window ({value!r})")
    program.bridge = program.app.local("/bridge")
    for page in (program.splash_page, program.bridge):
        page.evaluate(listen_script("bridge://status", "__statuses"))
    ui.wait_text(program.bridge, "Local Bridge: Stopped")


def check_page_commands_reach_the_bodies(program):
    bridge = program.bridge
    refusals = [
        (start_args(tunnelId=" \t\u3000"), "tunnelId and connectorToken are required"),
        (start_args(baseUrl="not a url"), "Invalid bridge baseUrl"),
        (start_args(baseUrl="http://api.orvane.test"), f"Bridge baseUrl must be {BOTH_ORIGINS}"),
        (start_args(baseUrl="https://api.orvane.test.evil.test"), f"Bridge baseUrl must be pinned to {BOTH_ORIGINS}"),
        (start_args(allowedTargets=["ftp://127.0.0.1/"]), "Allowed target must use http or https: ftp://127.0.0.1/"),
        (start_args(allowedTargets=[" http://169.254.169.254/latest "]),
         "Blocked metadata or link-local target IP/host: http://169.254.169.254/latest"),
    ]
    for args, expected in refusals:
        expect_equal(bridge.invoke("bridge_start", args), ("error", expected), f"bridge_start {args}")
    expect_equal(status_of(bridge)["running"], False, "running after the refusals")
    expect_equal(bridge.evaluate("window.__statuses.length"), 0, "events after the refusals")

    outcome, status = bridge.invoke("bridge_start", VALID)
    expect_equal(outcome, "ok", f"bridge_start ({status!r})")
    expect_equal((status["running"], status["tunnelId"], status["baseUrl"], status["allowedTargets"]),
                 (True, " t-guard ", SERVICE, ["http://127.0.0.1:9/x", "http://localhost:3000"]), "started status")
    expect_equal(status["logs"][0]["message"], "Started local Orvane Bridge for tunnel  t-guard ", "start line")
    assert "ov_bridge_guard" not in str(status)
    ui.wait_text(bridge, "Local Bridge: Connected (")

    outcome, status = bridge.invoke("bridge_stop")
    expect_equal((outcome, status["running"], status["logs"][-1]["message"]), ("ok", False, "Bridge daemon stopped"),
                 "bridge_stop")
    ui.wait_text(bridge, "Local Bridge: Stopped")


def check_status_events_reach_listeners_in_two_windows(program):
    pages = (program.splash_page, program.bridge)
    counts = [page.evaluate("window.__statuses.length") for page in pages]
    expect_equal(program.bridge.invoke("bridge_start", start_args(tunnelId="t-events"))[0], "ok", "start")
    expect_equal(program.splash_page.invoke("bridge_stop")[0], "ok", "stop from the other window")
    for page, count in zip(pages, counts):
        wait_until(lambda: page.evaluate(
            f"window.__statuses.slice({count}).some(s => s.running === false &&"
            " s.logs.at(-1).message === 'Bridge daemon stopped')"), 10, message="the stop event")
        first = page.evaluate(f"window.__statuses[{count}]")
        expect_equal((first["running"], first["tunnelId"], first["jobsCompleted"], len(first["logs"])),
                     (True, "t-events", 0, 1), "the start's reset status, first of the new events")


def check_a_detached_window_with_the_local_page_is_refused(program):
    known = {t["id"] for t in program.app.devtools.targets()}
    outcome, value = program.bridge.invoke("open_detached_window",
                                           {"label": "guard", "title": "Detached Bridge", "hashRoute": "#/bridge"})
    expect_equal(outcome, "ok", f"open_detached_window ({value!r})")
    detached = program.app.devtools.page(lambda t: t["id"] not in known and is_local("/bridge")(t), 30,
                                         "detached bridge page")
    detached.wait_for("document.readyState !== 'loading' && !!window.__ORVANE__")
    before = status_of(program.bridge)
    events = program.bridge.evaluate("window.__statuses.length")
    for command, args in [("bridge_status", {}), ("bridge_start", VALID), ("bridge_stop", {}),
                          ("auth_store_get", {}), ("auth_store_clear", {})]:
        expect_equal(detached.invoke(command, args), ("error", f"Command {command} not allowed by ACL"), command)
    # Its own page asks for the status at start and shows the stopped default it falls back to.
    ui.wait_text(detached, "Local Bridge: Stopped")
    expect_equal(status_of(program.bridge), before, "status after the refused commands")
    expect_equal(program.bridge.evaluate("window.__statuses.length"), events, "events after the refused commands")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
