"""The tray through StatusNotifierItem, the D-Bus tray of Wayland desktops: with a StatusNotifierWatcher on the
session bus the icon registers there instead of embedding in the X tray, and its menu is read and used over
com.canonical.dbusmenu."""

import sys

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.sni import StatusNotifierItem, StatusNotifierWatcher
from orvane_e2e.testing import expect_equal, run_checks, wait_until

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


def check_a_page_icon_without_an_image_is_plain_not_the_program_s(context):
    watcher, program = context
    program_icon = watcher.wait_item().property("IconPixmap")
    page = program.app.local("/bridge")  # opened by the menu check above
    expect_equal(page.invoke("plugin:tray|new", {"options": {"id": "orvane-tray"}}),
                 ("error", "the tray icon id `orvane-tray` is the program's own"), "the program's id")
    outcome, made = page.invoke("plugin:tray|new", {"options": {"id": "page-icon"}})
    expect_equal(outcome, "ok", f"a page's icon ({made!r})")
    # The refused one would have registered before this one.
    wait_until(lambda: len(watcher.items) == 2, message="the page's icon to register")
    page_icon = StatusNotifierItem(watcher.bus, *watcher.items[1]).property("IconPixmap")
    assert page_icon and any(width > 0 and height > 0 for width, height, _ in page_icon), page_icon
    assert page_icon != program_icon, "the page's icon is drawn with the program's"
    expect_equal(len(watcher.items), 2, "registered items")
    expect_equal(page.invoke("plugin:resources|close", {"rid": made[0]}), ("ok", None), "closed")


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
