"""The tray through StatusNotifierItem, the D-Bus tray of Wayland desktops: with a StatusNotifierWatcher on the
session bus the icon registers there instead of embedding in the X tray, and its menu is read and used over
com.canonical.dbusmenu."""

import sys

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.sni import StatusNotifierWatcher
from orvane_e2e.testing import expect_equal, run_checks

MENU = ["Call MOXEN (Ctrl+Shift+Z)", "Quick Ask", "Show Orvane Workspace", "New Chat", "Needs You", "Local Bridge",
        "Quit Orvane"]


def check_the_icon_registers_as_a_status_notifier_item(context):
    watcher, program = context
    item = watcher.wait_item()
    expect_equal(x11.tray_icons(), [], "icons embedded in the X tray")
    assert item.property("Status") in ("Active", "NeedsAttention"), item.property("Status")


def check_the_menu_lists_the_seven_items_in_order(context):
    watcher, _ = context
    expect_equal([label for _, label in watcher.wait_item().menu()], MENU, "menu")


def check_a_left_click_shows_main_and_closes_the_splash(context):
    watcher, program = context
    program.app.splash()
    watcher.wait_item().activate()
    program.wait_handed_over()


def check_menu_items_act(context):
    watcher, program = context
    item = watcher.wait_item()
    item.choose("Local Bridge")
    window = x11.wait_visible_count("^Orvane Local Bridge$", 1)[0]
    expect_equal(x11.geometry(window)[2:], (760, 620), "bridge size")
    item.choose("Call MOXEN (Ctrl+Shift+Z)")
    x11.wait_visible_count("^MOXEN$", 1)
    item.choose("Call MOXEN (Ctrl+Shift+Z)")
    x11.wait_visible_count("^MOXEN$", 0)


def check_quit_ends_the_program_with_code_0(context):
    watcher, program = context
    watcher.wait_item().choose("Quit Orvane")
    expect_equal(program.app.wait_exit(30), 0, "exit code")


def main():
    with StatusNotifierWatcher() as watcher, Program(sys.argv[1]) as program:
        failed = run_checks(globals(), (watcher, program))
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


if __name__ == "__main__":
    sys.exit(main())
