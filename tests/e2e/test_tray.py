"""The tray menu's seven items, chosen with the keyboard in the menu that a right click opens."""

import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import CONSOLE_START_URL, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

CALL_MOXEN, QUICK_ASK, SHOW, NEW_CHAT, NEEDS_YOU, LOCAL_BRIDGE, QUIT = range(1, 8)


def check_show_brings_main_forward_and_closes_the_splash(program):
    program.app.splash()
    x11.wait_visible_count("^Orvane$", 1)
    x11.choose_tray_menu_item(SHOW)
    program.wait_handed_over()
    program.start_page_released.set()
    main = program.main_page()
    wait_until(lambda: main.evaluate("document.visibilityState") == "visible", 20, message="main visible")


def check_call_moxen_toggles_the_floating_window(program):
    x11.choose_tray_menu_item(CALL_MOXEN)
    x11.wait_visible_count("^MOXEN$", 1)
    x11.choose_tray_menu_item(CALL_MOXEN)
    x11.wait_visible_count("^MOXEN$", 0)


def check_quick_ask_toggles_a_centred_spotlight(program):
    x11.choose_tray_menu_item(QUICK_ASK)
    window = x11.wait_visible_count("^Orvane Quick Ask$", 1)[0]
    program.app.local("/spotlight")
    screen_width, screen_height = 1920, 1080
    x, y, width, height = x11.geometry(window)
    expect_equal((width, height), (660, 148), "spotlight size")
    expect_equal((x, y), ((screen_width - width) // 2, (screen_height - height) // 2), "centred")
    x11.xdotool("windowmove", window, "10", "10")
    x11.choose_tray_menu_item(QUICK_ASK)
    x11.wait_visible_count("^Orvane Quick Ask$", 0)
    x11.choose_tray_menu_item(QUICK_ASK)
    window = x11.wait_visible_count("^Orvane Quick Ask$", 1)[0]
    expect_equal(x11.geometry(window)[:2], (x, y), "centred again")


def check_new_chat_and_needs_you_navigate_main(program):
    main = program.main_page()
    x11.request_close(x11.wait_visible_count("^Orvane$", 1)[0])
    x11.wait_visible_count("^Orvane$", 0)
    x11.choose_tray_menu_item(NEW_CHAT)
    program.wait_main_url(main, CONSOLE_START_URL + "&new=1")
    x11.wait_visible_count("^Orvane$", 1)
    x11.choose_tray_menu_item(NEEDS_YOU)
    program.wait_main_url(main, CONSOLE_ORIGIN + "/orvane/reviews?app=desktop")


def check_local_bridge_brings_the_bridge_window_forward(program):
    x11.choose_tray_menu_item(LOCAL_BRIDGE)
    window = x11.wait_visible_count("^Orvane Local Bridge$", 1)[0]
    program.app.local("/bridge")
    expect_equal(x11.geometry(window)[2:], (760, 620), "bridge size")
    x11.choose_tray_menu_item(LOCAL_BRIDGE)
    x11.wait_visible_count("^Orvane Local Bridge$", 1)
    expect_equal(len([t for t in program.app.devtools.targets() if t["url"].endswith("#/bridge")]), 1, "bridges")


def check_quit_ends_the_program_with_code_0(program):
    x11.choose_tray_menu_item(QUIT)
    expect_equal(program.app.wait_exit(30), 0, "exit code")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
