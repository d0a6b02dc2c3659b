"""Start-up with the console answering "main"'s start page at a given moment (argv[2]: now, 50ms, 1s, never):

- the splash page learns that "main" is ready whatever the order of the two windows' loads, and hands over;
- a deep link of a second start, a Quick Ask goal and the tray's "New Chat" / "Needs You" that arrive before or
  during that load, and after it, all reach their route; of two before the load the last one wins.

Page scripts run without a user gesture, as the program's own do. ORVANE_E2E_REPEAT repeats every case.
"""

import subprocess
import sys

from orvane_e2e import x11
from websocket import WebSocketException

from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.cdp import JsError
from orvane_e2e.program import CONSOLE_START_URL
from orvane_e2e.startup import (CONSOLE_TIMINGS, forget_primary, program_for, repetitions, splash_offline,
                                splash_text, wait_hand_over_or_offline, wait_primary)
from orvane_e2e.testing import expect_equal, run_checks

NEW_CHAT, NEEDS_YOU = 4, 5
MAIL = CONSOLE_ORIGIN + "/orvane/mail?app=desktop"
FILES = CONSOLE_ORIGIN + "/orvane/files?app=desktop"
REVIEWS = CONSOLE_ORIGIN + "/orvane/reviews?app=desktop"


def path_of(url):
    return url[len(CONSOLE_ORIGIN):]


def wait_for_load_moment(program, timing):
    """Before the start page is answered: for a console that answers late or never, once "main" has asked for it
    (during the load); otherwise at once (before it, or racing it)."""
    if CONSOLE_TIMINGS[timing] is None or CONSOLE_TIMINGS[timing] >= 1.0:
        assert program.start_page_requested.wait(60), "main never asked for the start page"


def second_start(program, link):
    try:
        code, _, output = program.app.second_start([link], timeout=90)
    except subprocess.TimeoutExpired as error:
        output = (error.stdout or b"") + (error.stderr or b"")
        raise AssertionError(f"the second start {link} did not end: {output[-3000:]!r}") from None
    expect_equal(code, 0, f"exit code of the second start ({output[-1500:]})")


def expect_main_at(program, url):
    """"main" asked the console for `url` and shows it."""
    program.service.wait_for_path(path_of(url), 30)
    program.wait_main_url(program.main_page(), url, 30)
    x11.wait_visible_count("^Orvane$", 1)


def after_load(program):
    main = program.main_page()
    main.wait_for("document.readyState === 'complete' && !!document.getElementById('path')", 30)


def check_splash_learns_that_main_is_ready(executable, timing):
    for _ in range(repetitions()):
        with program_for(executable, timing) as program:
            splash = program.app.splash()
            if not splash_offline(splash):
                # Gone before it could be made offline: it handed over early, which tells nothing either way.
                program.wait_handed_over()
                continue
            outcome, _ = wait_hand_over_or_offline(program, splash)
            expected = "offline" if CONSOLE_TIMINGS[timing] is None else "handed over"
            expect_equal(outcome, expected, "the splash's end")
            if expected == "offline":
                expect_equal(len(x11.visible_windows("^Orvane$")), 1, "visible windows (the splash)")
                assert "Retry Connection" in splash_text(splash)


def check_deep_links_before_and_after_the_load(executable, timing):
    for _ in range(repetitions()):
        forget_primary()
        with program_for(executable, timing) as program:
            wait_primary()
            wait_for_load_moment(program, timing)
            second_start(program, "orvane://open?tab=home")
            second_start(program, "orvane://open?tab=mail")
            expect_main_at(program, MAIL)
            if CONSOLE_TIMINGS[timing] is None:
                continue
            after_load(program)
            second_start(program, "orvane://open?tab=files")
            expect_main_at(program, FILES)


def check_quick_ask_goal_before_and_after_the_load(executable, timing):
    for _ in range(repetitions()):
        with program_for(executable, timing) as program:
            splash = program.app.splash()
            wait_for_load_moment(program, timing)
            # Not awaited: the command closes the splash window with the page that asked, which may end the
            # DevTools connection before its answer.
            try:
                splash.evaluate("void window.__ORVANE__.invoke('dispatch_spotlight_goal', {goal: ' plan my week '})"
                                ".catch(() => {}); true")
            except (JsError, WebSocketException, OSError):
                pass
            expect_main_at(program, CONSOLE_START_URL + "&new=1&goal=plan%20my%20week")
            if CONSOLE_TIMINGS[timing] is None:
                continue
            after_load(program)
            bridge = program.bridge_page()
            expect_equal(bridge.invoke("dispatch_spotlight_goal", {"goal": "a+b"}), ("ok", None), "answer")
            expect_main_at(program, CONSOLE_START_URL + "&new=1&goal=a%2Bb")


def check_tray_new_chat_before_and_needs_you_after_the_load(executable, timing):
    for _ in range(repetitions()):
        with program_for(executable, timing) as program:
            x11.tray_icon(60)
            wait_for_load_moment(program, timing)
            x11.choose_tray_menu_item(NEW_CHAT)
            expect_main_at(program, CONSOLE_START_URL + "&new=1")
            if CONSOLE_TIMINGS[timing] is None:
                continue
            after_load(program)
            x11.choose_tray_menu_item(NEEDS_YOU)
            expect_main_at(program, REVIEWS)


if __name__ == "__main__":
    sys.exit(run_checks(globals(), sys.argv[1], sys.argv[2]))
