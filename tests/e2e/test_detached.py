"""Detached windows: local ones show the embedded pages, confined like every page of their window group (no
application command); console ones load console routes with the desktop user agent; an open label is only brought
forward."""

import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_HOST
from orvane_e2e.program import DESKTOP_USER_AGENT, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until



def refused_by_acl(command):
    return ("error", f"Command {command} not allowed by ACL")


def route_targets(program, route):
    return [t for t in program.app.devtools.targets() if t.get("url", "").endswith(route)]


def bridge_targets(program):
    return route_targets(program, "#/bridge")


def check_setup(program):
    program.wait_handed_over()
    program.page = program.bridge_page()
    program.bridge_id = program.page.target["id"]


def check_local_detached_window_opens_the_bridge_page(program):
    expect_equal(program.page.invoke("open_detached_window",
                                     {"label": "My Thread #42!", "title": "Detached Bridge", "hashRoute": " ##/bridge "}),
                 ("ok", None), "open")
    window = x11.wait_visible_count("^Detached Bridge$", 1)[0]
    expect_equal(x11.geometry(window)[2:], (1100, 760), "size")
    program.detached = program.app._ready(
        lambda t: t.get("url", "").endswith("#/bridge") and t["id"] != program.bridge_id, 30, "detached page")


def check_the_detached_window_gets_no_application_command(program):
    """Its page is the program's own, but its window is of the console group: guarded or not, every application
    command is refused before it runs, and the framework keys of the group still answer."""
    for command in ("bridge_status", "bridge_stop", "auth_store_get", "reveal_main_window", "retry_main_window",
                    "relaunch_app", "main_window_ready", "hide_spotlight_window", "toggle_spotlight_window"):
        expect_equal(program.detached.invoke(command), refused_by_acl(command), command)
    expect_equal(program.detached.invoke("auth_store_set", {"value": "x"}), refused_by_acl("auth_store_set"),
                 "auth_store_set")
    expect_equal(program.detached.invoke("open_detached_window",
                                         {"label": "again", "title": "t", "hashRoute": "#/bridge"}),
                 refused_by_acl("open_detached_window"), "open_detached_window")
    expect_equal(program.detached.invoke("plugin:window|set_title", {"label": "splash", "value": "x"}),
                 ("error", "window `splash` is not in this page's window group"), "a window of the other group")
    assert program.detached.invoke("plugin:app|version")[0] == "ok"
    assert program.app.running(), "relaunch_app restarted the program"


def check_an_open_label_is_only_brought_forward(program):
    before, spotlights = len(bridge_targets(program)), len(route_targets(program, "#/spotlight"))
    expect_equal(program.page.invoke("open_detached_window",
                                     {"label": "MyThread42", "title": "Other", "hashRoute": "#/spotlight"}),
                 ("ok", None), "second open")
    # A later open of a new label: once its window and page are there, the one before has done all it would.
    expect_equal(program.page.invoke("open_detached_window",
                                     {"label": "later", "title": "Later", "hashRoute": "#/spotlight"}),
                 ("ok", None), "later open")
    later = x11.wait_visible_count("^Later$", 1)[0]
    wait_until(lambda: len(route_targets(program, "#/spotlight")) > spotlights, 30, message="the later page")
    expect_equal(len(route_targets(program, "#/spotlight")), spotlights + 1, "pages of the later route")
    expect_equal(len(bridge_targets(program)), before, "bridge pages")
    expect_equal(x11.visible_windows("^Other$"), [], "windows titled Other")
    x11.request_close(later)
    x11.wait_visible_count("^Later$", 0)


def check_route_errors(program):
    cases = [
        ({"label": "a", "title": "t", "hashRoute": "#/settings"}, "Disallowed local detached route"),
        ({"label": "b", "title": "t", "hashRoute": ""}, "Disallowed local detached route"),
        ({"label": "c", "title": "t", "hashRoute": f"HTTPS://{CONSOLE_HOST}"}, "Disallowed local detached route"),
        ({"label": "d", "title": "t", "hashRoute": f"http://{CONSOLE_HOST}/"},
         f"Only https://{CONSOLE_HOST} URLs are permitted"),
        ({"label": "e", "title": "t", "hashRoute": "//evil.test/x"}, "Invalid console route path"),
    ]
    for args, expected in cases:
        expect_equal(program.page.invoke("open_detached_window", args), ("error", expected), args["hashRoute"])


def check_console_detached_window_loads_the_route(program):
    expect_equal(program.page.invoke("open_detached_window", {"label": "mail", "title": "Detached Mail",
                                                              "hashRoute": "/orvane/mail"}), ("ok", None), "open")
    window = x11.wait_visible_count("^Detached Mail$", 1)[0]
    expect_equal(x11.geometry(window)[2:], (1120, 780), "size")
    index = program.service.wait_for_path("/orvane/mail?app=desktop")
    expect_equal(program.service.requests[index].headers.get("User-Agent"), DESKTOP_USER_AGENT, "user agent")
    console = program.app._ready(lambda t: t.get("url", "").endswith("/orvane/mail?app=desktop"), 30, "mail page")
    expect_equal(console.invoke("bridge_status"), refused_by_acl("bridge_status"), "ACL")


def check_closing_destroys_and_the_next_open_creates_anew(program):
    x11.request_close(x11.wait_visible_count("^Detached Bridge$", 1)[0])
    x11.wait_visible_count("^Detached Bridge$", 0)
    program.app.devtools.wait_gone(lambda t: t.get("url", "").endswith("#/bridge") and t["id"] != program.bridge_id)
    expect_equal(program.page.invoke("open_detached_window",
                                     {"label": "detached-MyThread42", "title": "Reopened", "hashRoute": "#/bridge"}),
                 ("ok", None), "reopen")
    x11.wait_visible_count("^Reopened$", 1)


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
