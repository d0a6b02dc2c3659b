"""The program in a Wayland session as a desktop runs it: weston with XWayland, a StatusNotifierItem tray and the
GlobalShortcuts portal on the session bus. Started without a platform of its own choosing, the program runs under
XWayland, so the splash window hands over to "main" in its place and the tool windows are placed as on X11.

weston's own X window manager decides for itself where it maps a window (it may or may not follow the position
the program asks for), so the checks read positions as the program sees and requests them, not where weston put
the frames."""

import sys

from orvane_e2e import x11
from orvane_e2e.portal import ShortcutsPortal
from orvane_e2e.program import Program
from orvane_e2e.sni import StatusNotifierWatcher
from orvane_e2e.testing import expect_equal, run_checks
from orvane_e2e.wayland import Weston, requested_position


def geometry_of(page, label):
    """Outer position, outer size and inner size of a window as the program sees them."""
    values = []
    for query in ("outer_position", "outer_size", "inner_size"):
        status, value = page.invoke(f"plugin:window|{query}", {"label": label})
        expect_equal(status, "ok", f"{query} of {label}")
        values.append(value)
    return values


def check_the_splash_window_is_an_xwayland_window(session):
    program = session["program"]
    splash = program.app.splash()
    window = x11.wait_visible_count("^Orvane$", 1)[0]
    expect_equal(x11.geometry(window)[2:], (1380, 860), "splash size")
    session["splash"] = geometry_of(splash, "splash")


def check_main_takes_the_splash_windows_place(session):
    program = session["program"]
    program.start_page_released.set()
    window = program.wait_handed_over()[0]
    session["watcher"].wait_item().choose("Local Bridge")
    x11.wait_visible_count("^Orvane Local Bridge$", 1)
    position, _, inner = geometry_of(program.app.local("/bridge"), "main")
    splash_position, splash_outer, _ = session["splash"]
    expect_equal(position, splash_position, "main's outer position")
    expect_equal(inner, splash_outer, "main's inner size: the splash window's outer size")
    expect_equal(tuple(x11.geometry(window)[2:]), (inner["width"], inner["height"]), "main's client area on X")


def check_quick_ask_opens_centred_from_the_tray(session):
    session["watcher"].wait_item().choose("Quick Ask")
    window = x11.wait_visible_count("^Orvane Quick Ask$", 1)[0]
    _, _, width, height = x11.geometry(window)
    expect_equal((width, height), (660, 148), "spotlight size")
    expect_equal(requested_position(window), ((1920 - width) // 2, (1080 - height) // 2), "centred")


def check_local_bridge_opens_centred_from_the_tray(session):
    session["watcher"].wait_item().choose("Local Bridge")
    window = x11.wait_visible_count("^Orvane Local Bridge$", 1)[0]
    _, _, width, height = x11.geometry(window)
    expect_equal((width, height), (760, 620), "bridge size")
    expect_equal(requested_position(window), ((1920 - width) // 2, (1080 - height) // 2), "centred")


def check_the_portal_shortcut_toggles_moxen(session):
    portal = session["portal"]
    portal.press("CTRL+SHIFT+z")
    window = x11.wait_visible_count("^MOXEN$", 1)[0]
    expect_equal(x11.geometry(window)[2:], (428, 124), "floating window size")
    portal.press("CTRL+SHIFT+space")
    x11.wait_visible_count("^MOXEN$", 0)


def main():
    with Weston(), StatusNotifierWatcher() as watcher, ShortcutsPortal() as portal, \
            Program(sys.argv[1], hold_start_page=True) as program:
        session = {"program": program, "watcher": watcher, "portal": portal}
        failed = run_checks(globals(), session)
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


if __name__ == "__main__":
    sys.exit(main())
