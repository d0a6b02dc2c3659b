"""Window life: closing "main" only hides it and a left click on the tray icon brings it back; closing a tool
window destroys it and the next open creates it anew."""

import sys

from orvane_e2e import x11
from orvane_e2e.program import run_program_checks
from orvane_e2e.testing import expect_equal, wait_until


def check_left_click_during_start_up_shows_main_and_closes_the_splash(program):
    program.app.splash()
    x11.wait_visible_count("^Orvane$", 1)
    x11.click_tray(1)
    program.wait_handed_over()
    program.start_page_released.set()
    main = program.main_page()
    wait_until(lambda: main.evaluate("document.visibilityState") == "visible", 20, message="main visible")


def check_close_request_on_main_hides_it(program):
    program.wait_handed_over()
    main = program.main_page()
    window = x11.wait_visible_count("^Orvane$", 1)[0]
    x11.request_close(window)
    x11.wait_visible_count("^Orvane$", 0)
    wait_until(lambda: main.evaluate("document.visibilityState") == "hidden", 10, message="main hidden")
    assert program.app.running(), "closing the last window ended the program"
    expect_equal(len(x11.tray_icons()), 1, "tray icons")


def check_left_click_on_tray_icon_shows_main_again(program):
    x11.xdotool("sleep", "0.8")  # not a double click with the click of the first check
    x11.click_tray(1)
    x11.wait_visible_count("^Orvane$", 1)
    main = program.main_page()
    wait_until(lambda: main.evaluate("document.visibilityState") == "visible", 10, message="main visible")


def check_right_click_does_not_show_main(program):
    main = program.main_page()
    x11.request_close(x11.wait_visible_count("^Orvane$", 1)[0])
    x11.wait_visible_count("^Orvane$", 0)
    # The program's own answers to the right click and to the Escape after it: its menu opens and closes again.
    menu, deadline = x11.open_tray_menu()
    x11.xdotool("key", "Escape")
    x11.wait_gone(menu, deadline, "tray menu")
    expect_equal(x11.visible_windows("^Orvane$"), [], "visible main windows after a right click")
    expect_equal(main.evaluate("document.visibilityState"), "hidden", "main visibility")


def check_closing_a_tool_window_destroys_it(program):
    x11.choose_tray_menu_item(6)  # "Local Bridge"
    bridge = program.app.local("/bridge")
    bridge.evaluate("window.__marker = 'first'; true")
    window = x11.wait_visible_count("^Orvane Local Bridge$", 1)[0]
    x11.request_close(window)
    program.app.devtools.wait_gone(lambda t: t.get("url", "").endswith("#/bridge"))
    x11.wait_visible_count("^Orvane Local Bridge$", 0)
    x11.choose_tray_menu_item(6)
    again = program.app.local("/bridge")
    expect_equal(again.evaluate("window.__marker === undefined"), True, "a new page in a new window")
    x11.wait_visible_count("^Orvane Local Bridge$", 1)


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
