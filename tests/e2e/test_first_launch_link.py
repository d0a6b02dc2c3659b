"""A link given to the first launch opens nothing and produces no "orvane://deep-link" event."""

import sys
import time

from orvane_e2e import x11
from orvane_e2e.program import CONSOLE_START_URL, START_PATH, listen_script, run_program_checks
from orvane_e2e.testing import expect_equal


def check_first_launch_link_is_not_routed(program):
    program.wait_handed_over()
    x11.choose_tray_menu_item(6)
    bridge = program.app.local("/bridge")
    bridge.evaluate(listen_script("orvane://deep-link", "__deepLinks"))
    time.sleep(1.0)
    expect_equal(bridge.evaluate("window.__deepLinks"), [], "deep-link events")
    expect_equal([p for p in program.service.paths("/orvane/") if p != START_PATH], [], "other console requests")
    main = program.main_page()
    main.wait_for("document.readyState === 'complete'")
    expect_equal(main.evaluate("location.href"), CONSOLE_START_URL,
                 f"main location (requests {program.service.paths()})")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), args=["orvane://open?tab=files"]))
