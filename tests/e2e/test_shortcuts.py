"""Global shortcuts: Ctrl+Shift+Z and Ctrl+Shift+Space toggle the floating MOXEN window, which keeps the position
the user gave it."""

import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import DESKTOP_USER_AGENT, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

MOXEN_PATH = "/orvane/workspace?app=desktop&voice=1&compact=1&floatingBar=1"


def is_moxen(target):
    return target.get("url", "") == CONSOLE_ORIGIN + MOXEN_PATH


def check_ctrl_shift_z_creates_and_shows_the_floating_window(program):
    program.wait_handed_over()
    x11.key("ctrl+shift+z")
    windows = x11.wait_visible_count("^MOXEN$", 1)
    program.app.devtools.wait_target(is_moxen, 20, "floating MOXEN page")
    expect_equal(x11.geometry(windows[0])[2:], (428, 124), "floating window size")
    index = program.service.wait_for_path(MOXEN_PATH)
    expect_equal(program.service.requests[index].headers.get("User-Agent"), DESKTOP_USER_AGENT, "user agent")


def check_each_press_toggles_and_releases_do_nothing(program):
    x11.key("ctrl+shift+z")
    x11.wait_visible_count("^MOXEN$", 0)
    program.app.devtools.wait_target(is_moxen, 5, "hidden floating page (kept)")
    x11.key("ctrl+shift+space")
    x11.wait_visible_count("^MOXEN$", 1)
    x11.key("ctrl+shift+space")
    x11.wait_visible_count("^MOXEN$", 0)


def check_the_window_keeps_the_position_the_user_gave_it(program):
    x11.key("ctrl+shift+z")
    window = x11.wait_visible_count("^MOXEN$", 1)[0]
    x11.xdotool("windowmove", window, "200", "150")
    wait_until(lambda: x11.geometry(window)[:2] == (200, 150), 10, message="the floating window at the new place")
    x11.key("ctrl+shift+z")
    x11.wait_visible_count("^MOXEN$", 0)
    x11.key("ctrl+shift+z")
    window = x11.wait_visible_count("^MOXEN$", 1)[0]
    expect_equal(x11.geometry(window)[:2], (200, 150), "position after hide and show")


def check_other_combinations_do_nothing(program):
    x11.key("ctrl+shift+z")
    x11.wait_visible_count("^MOXEN$", 0)
    with x11.KeyWitness() as witness:
        for keys in ("ctrl+z", "shift+z", "ctrl+alt+z", "ctrl+shift+x"):
            x11.key(keys)
        witness.wait_keys(["z", "z", "z", "x"])  # all four went to the focused window: none was grabbed
    expect_equal(x11.visible_windows("^MOXEN$"), [], "visible floating windows")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
