"""relaunch_app from a local window starts a new copy with the same arguments; the old copy ends with code 0."""

import sys

from orvane_e2e.app import is_splash
from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until


def check_setup(program):
    program.wait_handed_over()
    program.page = program.bridge_page()


def check_relaunch_starts_a_new_copy_and_ends_with_code_0(program):
    loads_before = program.service.paths().count(START_PATH)
    program.page.evaluate("setTimeout(() => window.__ORVANE__.invoke('relaunch_app'), 200); true")
    code = program.app.wait_exit(60)
    # The new copy has the same environment, so its DevTools endpoint is at the same port.
    program.app.devtools.wait_target(is_splash, 60, "splash page of the new copy")
    wait_until(lambda: program.service.paths().count(START_PATH) > loads_before, 30,
               message="the new copy's start page")
    expect_equal(code, 0, "exit code of the old copy")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), args=["--e2e-marker-argument"]))
