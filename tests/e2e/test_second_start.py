"""A second start hands its arguments to the running copy and exits 0 before any window; the running copy routes
the "orvane://" links among them."""

import os
import subprocess
import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_HOST, CONSOLE_ORIGIN
from orvane_e2e.program import CONSOLE_START_URL, listen_script, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until


def hide_main(program):
    windows = x11.visible_windows("^Orvane$")
    for window in windows:
        x11.request_close(window)
    x11.wait_visible_count("^Orvane$", 0)


def second_start(program, *args):
    code, seconds, output = program.app.second_start(list(args))
    expect_equal(code, 0, f"exit code of the second start {args} ({output[-2000:]})")
    return seconds


def deep_link_events(program):
    return program.listener.evaluate("window.__deepLinks")


def wait_deep_link_events(program, before, count=1):
    """Waits for `count` announcements after the first `before`; returns their payloads."""
    wait_until(lambda: len(deep_link_events(program)) >= before + count, 10,
               message=f"{count} deep-link event(s) after {before}")
    return deep_link_events(program)[before:]


def hand_over_sentinel(program, tab):
    """A later second start with a link that opens `tab`: the running copy takes hand-overs one after another, so
    once main has asked for that route and the page has its announcement, everything the earlier hand-overs did
    has happened. Returns the index of the route's request."""
    link = f"orvane://open?tab={tab}"
    requests = len(program.service.requests)
    second_start(program, link)
    index = program.service.wait_for_path(f"/orvane/{tab}?app=desktop", after=requests)
    wait_until(lambda: deep_link_events(program)[-1:] == [[link]], 10, message=f"the announcement of {link}")
    return index


def console_paths(program, begin, end):
    """The console pages asked for between two requests (a page's own icon or scripts aside)."""
    return [r.path for r in program.service.requests[begin:end]
            if r.host.split(":")[0] == CONSOLE_HOST and r.route.startswith("/orvane/")]


def check_setup(program):
    program.wait_handed_over()
    program.listener = program.bridge_page()
    program.listener.evaluate(listen_script("orvane://deep-link", "__deepLinks"))
    program.main = program.main_page()


def check_without_a_link_main_is_shown_and_nothing_is_announced(program):
    hide_main(program)
    icons = len(x11.tray_icons())
    second_start(program)
    x11.wait_visible_count("^Orvane$", 1)
    expect_equal(len(x11.tray_icons()), icons, "tray icons after the second start")
    expect_equal(len(program.app.devtools.targets()), 2, "pages (main and bridge)")
    # Nothing was announced before the next hand-over's announcement.
    second_start(program, "orvane://open?tab=home")
    expect_equal(wait_deep_link_events(program, 0), [["orvane://open?tab=home"]], "deep-link events")


def check_thread_link_navigates_main(program):
    hide_main(program)
    link = "orvane://open?thread=%20t_1-x%20"
    before = len(deep_link_events(program))
    second_start(program, "--some-flag", link)
    program.wait_main_url(program.main, CONSOLE_START_URL + "&thread=t_1-x")
    program.service.wait_for_path("/orvane/workspace?app=desktop&thread=t_1-x")
    x11.wait_visible_count("^Orvane$", 1)
    expect_equal(wait_deep_link_events(program, before), [[link]], "the deep-link event with the link")


def check_upper_case_scheme_is_passed_over(program):
    hide_main(program)
    before = len(program.service.requests)
    events = len(deep_link_events(program))
    second_start(program, "ORVANE://open?tab=home")
    x11.wait_visible_count("^Orvane$", 1)
    sentinel = hand_over_sentinel(program, "reports")
    expect_equal(console_paths(program, before, sentinel), [], "console requests after ORVANE://")
    expect_equal(deep_link_events(program)[events:], [["orvane://open?tab=reports"]], "deep-link events")


def check_link_without_query_shows_main_and_is_announced(program):
    hide_main(program)
    before = len(deep_link_events(program))
    second_start(program, "orvane://open")
    x11.wait_visible_count("^Orvane$", 1)
    expect_equal(wait_deep_link_events(program, before), [["orvane://open"]], "payload")


def check_only_the_first_routable_link_navigates(program):
    before, requests = len(deep_link_events(program)), len(program.service.requests)
    second_start(program, "orvane://a?tab=settings", "orvane://a?tab=%20Mail%20", "orvane://b?thread=t1")
    program.wait_main_url(program.main, CONSOLE_ORIGIN + "/orvane/mail?app=desktop")
    expect_equal(wait_deep_link_events(program, before),
                 [["orvane://a?tab=settings", "orvane://a?tab=%20Mail%20", "orvane://b?thread=t1"]], "payload")
    sentinel = hand_over_sentinel(program, "agents")
    expect_equal(console_paths(program, requests, sentinel), ["/orvane/mail?app=desktop"],
                 "main's navigations before the next hand-over")


def check_new_chat_link_with_goal(program):
    second_start(program, "orvane://open?new=1&goal=plan%20my%20week")
    program.wait_main_url(program.main, CONSOLE_START_URL + "&new=1&goal=plan+my+week")


HOSTILE_LINKS = [
    "orvane://open?tab=mail%00",
    "orvane://open?thread=" + "a" * 100_000,
    "orvane://open?thread=%zz&tab=%",
    "orvane://open?tab=ma\u00edl",
    "orvane://[::1]:99/?thread=%0At1",
    "orvane://open?thread=t1%0d%0aLocation:%20https://evil.test",
    "orvane://open?new=1&goal=" + "%E2%80%AE" * 3000,
    "orvane://evil.test/?tab=https://evil.test",
]


def navigation_history(page):
    return [entry["url"] for entry in page.call("Page.getNavigationHistory")["entries"]]


def check_hostile_links_never_leave_the_console_host(program):
    visited = len(navigation_history(program.main))
    for link in HOSTILE_LINKS:
        second_start(program, link)
        assert program.app.running(), f"{link[:60]}: the program ended"
    hand_over_sentinel(program, "runtime")
    program.wait_main_url(program.main, CONSOLE_ORIGIN + "/orvane/runtime?app=desktop")
    since = navigation_history(program.main)[visited:]
    assert since and all(url.startswith(CONSOLE_ORIGIN + "/") for url in since), since
    hosts = {request.host.split(":")[0] for request in program.service.requests}
    assert hosts <= {CONSOLE_ORIGIN.split("//")[1], os.environ.get("ORVANE_SERVICE_HOST", "api.orvane.test")}, hosts


def check_new_url_event_from_a_page_is_routed(program):
    page = program.listener
    before = len(deep_link_events(program))
    for bad in ("'orvane://open?tab=home'", "['not a url']", "[5]", "{}"):
        page.evaluate(f"window.__ORVANE__.emit('deep-link://new-url', {bad}).then(() => true)")
    page.evaluate("window.__ORVANE__.emit('deep-link://new-url', ['orvane://open?tab=files']).then(() => true)")
    program.wait_main_url(program.main, CONSOLE_ORIGIN + "/orvane/files?app=desktop")
    wait_until(lambda: len(deep_link_events(program)) == before + 1, 10, message="one more deep-link event")
    expect_equal(deep_link_events(program)[-1], ["orvane://open?tab=files"], "payload")


def check_hand_over_comes_before_any_display_or_web_engine(program):
    # Without a display a copy that built its application would stop with code 101.
    hide_main(program)
    code, _, output = program.app.second_start(["orvane://open?tab=files"], env={"DISPLAY": ":97"})
    expect_equal(code, 0, f"exit code of a second start without a display ({output[-1500:]})")
    program.wait_main_url(program.main, CONSOLE_ORIGIN + "/orvane/files?app=desktop")


def check_launcher_activation_token_goes_with_main(program):
    hide_main(program)
    code, _, output = program.app.second_start(env={"DESKTOP_STARTUP_ID": "orvane-e2e_TIME4242"})
    expect_equal(code, 0, f"exit code ({output[-1500:]})")
    window = x11.wait_visible_count("^Orvane$", 1)[0]
    properties = subprocess.run(["xprop", "-id", window, "_NET_STARTUP_ID"], capture_output=True, text=True,
                                timeout=10).stdout
    assert '_NET_STARTUP_ID(UTF8_STRING) = "orvane-e2e_TIME4242"' in properties, properties


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
