"""The README's run command: scripts/run.sh builds the command through scripts/lib/program.sh (scripts/test.sh builds
it the same way before anything else) and starts it through the same file. Started that way, from the build tree
given, the program shows its splash window and "Quit Orvane" ends it with code 0.

Usage: test_run_command.py <scripts/lib/program.sh> <build dir>"""

import os
import sys

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.testing import expect_equal, run_checks

QUIT = 7

# run.sh ends with the same call, after the set-up and the build.
START = 'source "$0" && orvane_start_command "$1"'


def check_the_command_run_sh_starts_shows_the_splash_window_and_quits(library, build):
    with Program("/bin/bash", args=["-c", START, library, build]) as program:
        try:
            program.app.splash()
            windows = x11.wait_visible_count("^Orvane$", 1)
            expect_equal(x11.geometry(windows[0])[2:], (1380, 860), "splash size")
            x11.choose_tray_menu_item(QUIT)
            expect_equal(program.app.wait_exit(30), 0, "exit code")
        except Exception:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
            raise


if __name__ == "__main__":
    sys.exit(run_checks(globals(), os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
