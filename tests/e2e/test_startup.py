"""Start-up: the splash window with the embedded page, the hidden console window "main" loading the start URL
with the desktop user agent, "orvane://main-ready" on every finished load of "main", and the hand-over."""

import sys

from orvane_e2e import x11
from orvane_e2e.program import CONSOLE_START_URL, DESKTOP_USER_AGENT, START_PATH, listen_script, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until


def check_splash_is_shown_and_main_loads_hidden(program):
    splash = program.app.splash()
    assert splash.evaluate("window.__ORVANE_NATIVE__") is True
    windows = x11.wait_visible_count("^Orvane$", 1)
    expect_equal(x11.geometry(windows[0])[2:], (1380, 860), "splash size")
    index = program.service.wait_for_path(START_PATH)
    expect_equal(program.service.requests[index].headers.get("User-Agent"), DESKTOP_USER_AGENT, "user agent")
    expect_equal(splash.invoke("plugin:window|is_visible", {"label": "main"}), ("ok", False), "main visible")
    expect_equal(splash.invoke("plugin:app|version"), ("ok", "1.11.0"), "version")
    expect_equal(splash.invoke("plugin:app|name"), ("ok", "Orvane"), "name")
    expect_equal(splash.invoke("plugin:app|identifier"), ("ok", "app.veldaro.orvane.desktop"), "identifier")


def check_main_ready_reaches_the_splash_page_and_the_splash_hands_over(program):
    splash = program.app.splash()
    splash.evaluate(listen_script("orvane://main-ready", "__mainReady"))
    x, y, _, _ = x11.geometry(x11.wait_visible_count("^Orvane$", 1)[0])
    program.start_page_released.set()
    # The splash page may hand over at once and take the listener's page with it; the hand-over needs the event.
    windows = program.wait_handed_over()
    main = program.main_page()
    expect_equal(main.url(), CONSOLE_START_URL, "main url")
    expect_equal(main.evaluate("document.visibilityState"), "visible", "main visibility")
    expect_equal(main.evaluate("navigator.userAgent"), DESKTOP_USER_AGENT, "navigator.userAgent")
    left, top, width, height = x11.geometry(windows[0])
    expect_equal((left, top), (x, y), "main placed at the splash window's corner")
    expect_equal((width, height), (1380, 860), "main size")


def check_every_finished_load_of_main_emits_main_ready(program):
    main = program.main_page()
    # A local page elsewhere listens: the console page itself is replaced by each load.
    x11.choose_tray_menu_item(6)  # "Local Bridge"
    bridge = program.app.local("/bridge")
    bridge.evaluate(listen_script("orvane://main-ready", "__mainReady"))
    for expected in (1, 2):
        main.call("Page.reload")
        wait_until(lambda: bridge.evaluate("window.__mainReady.length") == expected, 20,
                   message=f"{expected} main-ready events")
    expect_equal(bridge.evaluate("window.__mainReady"), [None, None], "payloads")

if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
