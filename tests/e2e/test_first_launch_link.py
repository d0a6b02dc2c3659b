"""A link given to the first launch is routed like one of a second start: "main" opens its route."""

import sys

from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import run_program_checks

FILES = CONSOLE_ORIGIN + "/orvane/files?app=desktop"


def check_first_launch_link_is_routed(program):
    program.service.wait_for_path("/orvane/files?app=desktop", 60)
    program.wait_main_url(program.main_page(), FILES, 30)


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), args=["orvane://open?tab=files"]))
