"""Console routes from a local page: every route that native code opens stays on the console host over https;
hostile routes are refused or land on the console host, and never crash the program."""

import sys
from urllib.parse import urlsplit

from orvane_e2e.app import CONSOLE_HOST, CONSOLE_ORIGIN
from orvane_e2e.program import CONSOLE_START_URL, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

ONLY = f"Only https://{CONSOLE_HOST} URLs are permitted"
ROUTE = "Invalid console route path"

EXACT = [
    ("empty", "", ("url", CONSOLE_START_URL)),
    ("spaces around a route", "  /orvane/home \u3000", ("url", CONSOLE_ORIGIN + "/orvane/home?app=desktop")),
    ("route with a query", "/orvane/home?x=1", ("url", CONSOLE_ORIGIN + "/orvane/home?x=1&app=desktop")),
    ("marker inside another parameter", "/x?myapp=1", ("url", CONSOLE_ORIGIN + "/x?myapp=1")),
    ("double slash inside", "/a//b", ("url", CONSOLE_ORIGIN + "/a//b?app=desktop")),
    ("absolute in capitals with port 443", f"HTTPS://{CONSOLE_HOST.upper()}:443/q?z=1",
     ("url", CONSOLE_ORIGIN + "/q?z=1")),
    ("protocol-relative", "//evil.test/y", ("error", ROUTE)),
    ("backslash", "/a\\b", ("error", ROUTE)),
    ("backslash host trick", "/\\evil.test", ("error", ROUTE)),
    ("no leading slash", "orvane/workspace", ("error", "Invalid console URL")),
    ("other host", "https://evil.test/", ("error", ONLY)),
    ("http", f"http://{CONSOLE_HOST}/", ("error", ONLY)),
    ("other port", f"https://{CONSOLE_HOST}:8443/", ("error", ONLY)),
    ("user name", f"https://user@{CONSOLE_HOST}/", ("error", ONLY)),
    ("password", f"https://:pw@{CONSOLE_HOST}/", ("error", ONLY)),
    ("IPv6 host", "https://[::1]/", ("error", ONLY)),
    ("IPv4 host", "https://127.0.0.1/", ("error", ONLY)),
    ("host suffix", f"https://{CONSOLE_HOST}.evil.test/", ("error", ONLY)),
    ("non-ASCII host", "https://cönsole.orvane.test/", ("error", ONLY)),
    ("javascript", "javascript:alert(1)", ("error", ONLY)),
    ("invalid absolute", "https://[::1/", ("error", "Invalid console URL")),
]

HOSTILE = [
    ("control characters", "/a\u0000b\u0007c\u001f"),
    ("line breaks and tabs", "/a\r\n\tb"),
    ("100 KB", "/" + "a" * 100_000),
    ("invalid percent escapes", "/%zz%4%"),
    ("non-ASCII path", "/ünï/路径?q=ü"),
    ("at sign", "/@evil.test"),
    ("encoded slashes", "/%2F%2Fevil.test"),
    ("tab before slashes", "/\t/evil.test"),
]


def check_setup(program):
    program.wait_handed_over()
    program.page = program.bridge_page()
    program.main = program.main_page()


def navigate(program, route):
    before = program.main.evaluate("location.href")
    outcome, value = program.page.invoke("open_console_route", {"route": route})
    return before, outcome, value


def check_routes_resolve_as_the_rules_say(program):
    for name, route, (kind, expected) in EXACT:
        program.main.evaluate("history.replaceState(null, '', '/before-" + name.replace(" ", "-") + "'); true")
        _, outcome, value = navigate(program, route)
        if kind == "error":
            expect_equal((outcome, value), ("error", expected), name)
            continue
        expect_equal((outcome, value), ("ok", None), name)
        program.wait_main_url(program.main, expected)


def check_hostile_routes_never_leave_the_console_host(program):
    for name, route in HOSTILE:
        program.main.evaluate("history.replaceState(null, '', '/before-hostile'); true")
        before, outcome, value = navigate(program, route)
        assert program.app.running(), f"{name}: the program ended"
        if outcome == "error":
            assert isinstance(value, str) and value, f"{name}: {value!r}"
            continue
        # Chromium itself may refuse some of the resulting URLs; then "main" stays where it was.
        try:
            wait_until(lambda: program.main.evaluate("location.href") != before, 3)
        except AssertionError:
            pass
        url = urlsplit(program.main.evaluate("location.href"))
        expect_equal((url.scheme, url.hostname, url.port), ("https", CONSOLE_HOST, None), name)
    hosts = {request.host for request in program.service.requests}
    expect_equal(hosts - {CONSOLE_HOST, CONSOLE_HOST + ":443"} - {h for h in hosts if h.startswith("api.")}, set(),
                 "hosts asked")


def check_spotlight_goals_are_encoded_and_stay_on_the_host(program):
    cases = [
        ("  plan my week  ", CONSOLE_START_URL + "&new=1&goal=plan%20my%20week"),
        ("a+b/c", CONSOLE_START_URL + "&new=1&goal=a%2Bb%2Fc"),
        ("", CONSOLE_START_URL + "&new=1&goal="),
        ("ü\u0000", CONSOLE_START_URL + "&new=1&goal=%C3%BC%00"),
    ]
    for goal, expected in cases:
        program.main.evaluate("history.replaceState(null, '', '/before-goal'); true")
        expect_equal(program.page.invoke("dispatch_spotlight_goal", {"goal": goal}), ("ok", None), repr(goal))
        program.wait_main_url(program.main, expected)
    outcome, _ = program.page.invoke("dispatch_spotlight_goal", {"goal": "x" * 100_000})
    expect_equal(outcome, "ok", "100 KB goal")
    wait_until(lambda: program.main.evaluate("location.href").startswith(CONSOLE_START_URL + "&new=1&goal=xxx"), 20,
               message="long goal navigation")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
