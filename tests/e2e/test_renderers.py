"""Renderers: the program's own pages share one renderer and the console's pages another, however many windows
show them; a renderer that crashes takes only the windows of its own site with it."""

import os
import sys

from orvane_e2e import x11
from orvane_e2e.app import is_console, is_local
from orvane_e2e.program import run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

CALL_MOXEN, QUICK_ASK, LOCAL_BRIDGE = 1, 2, 6


def renderers(root):
    """The pids of the renderers under the program (the engine's zygote, which starts them, is its child)."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                children.setdefault(int(stat.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        pending.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"--type=renderer" in cmdline.read():
                    found.append(pid)
        except OSError:
            continue
    return sorted(found)


def open_from_tray(program, item, predicate, what):
    x11.choose_tray_menu_item(item)
    page = program.app.devtools.page(predicate, 30, what)
    page.wait_for("document.readyState === 'complete'")
    return page


def check_four_windows_run_in_two_renderers(program):
    program.wait_handed_over()
    program.pages = {
        "main": program.main_page(),
        "moxen": open_from_tray(program, CALL_MOXEN, lambda t: is_console(t) and "floatingBar=1" in t["url"],
                                "MOXEN"),
        "bridge": open_from_tray(program, LOCAL_BRIDGE, is_local("/bridge"), "Local Bridge"),
        "quick ask": open_from_tray(program, QUICK_ASK, is_local("/spotlight"), "Quick Ask"),
    }
    # The splash's renderer may still be on its way out: wait for the count to settle at the two sites.
    wait_until(lambda: len(renderers(program.app.process.pid)) == 2, 20,
               message=f"two renderers (have {renderers(program.app.process.pid)})")
    for name, page in program.pages.items():
        expect_equal(page.evaluate("1 + 1"), 2, f"{name} answers")


def check_a_crash_of_the_local_renderer_leaves_the_console_windows(program):
    pid = program.app.process.pid
    before = renderers(pid)
    try:
        program.pages["bridge"].call("Page.crash", timeout=5)
    except Exception:  # noqa: BLE001 - the page's connection goes with its renderer
        pass
    wait_until(lambda: len(renderers(pid)) == 1, 20, message="the local renderer gone")
    assert set(renderers(pid)) < set(before), (before, renderers(pid))
    for name in ("main", "moxen"):
        expect_equal(program.pages[name].evaluate("1 + 1"), 2, f"{name} after the crash")
    assert program.app.running(), "the crash ended the program"


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
