"""A link given to the first launch is routed like one of a second start, and the splash page around it lives as on
any other launch: it answers its commands, checks for updates and hands over to "main", which shows the route."""

import sys
import threading

from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import Program
from orvane_e2e.standin import Response, console_page
from orvane_e2e.startup import splash_offline
from orvane_e2e.testing import expect_equal, run_checks

LINK = "orvane://open?tab=files"
FILES_PATH = "/orvane/files?app=desktop"
FILES = CONSOLE_ORIGIN + FILES_PATH
RELEASE_CHECK = "/api/releases/latest"


class FirstLaunch(Program):
    """The program started with the link. The files route, which "main" loads for it, is held until
    `files_released` is set, so the splash page stays up until a check lets "main" finish loading."""

    def __init__(self, executable):
        super().__init__(executable, args=[LINK])
        self.files_released = threading.Event()

        def files(request):
            self.files_released.wait(90)
            return console_page(request)

        self.service.route("GET", "/orvane/files", files)
        self.service.route("GET", RELEASE_CHECK, lambda request: Response(204))

    def __exit__(self, *exc):
        self.files_released.set()
        return super().__exit__(*exc)


def check_splash_page_answers_while_main_loads_the_route(program):
    program.service.wait_for_path(FILES_PATH, 60)
    splash = program.app.splash()
    # Offline, the splash page waits for "main" at its deadline instead of handing over without it.
    assert splash_offline(splash), "the splash page handed over before main had loaded"
    expect_equal(splash.invoke("plugin:app|version"), ("ok", "1.11.0"), "version")
    expect_equal(splash.invoke("plugin:deep-link|get_current"), ("ok", [LINK]), "current link")
    expect_equal(splash.invoke("main_window_ready"), ("ok", False), "main ready")
    expect_equal(splash.invoke("plugin:window|is_visible", {"label": "main"}), ("ok", False), "main visible")
    expect_equal(splash.invoke("plugin:window|is_visible", {"label": "splash"}), ("ok", True), "splash visible")


def check_splash_page_checks_for_updates(program):
    program.service.wait_for_path(RELEASE_CHECK + "?target=linux-x86_64", 30)


def check_splash_hands_over_to_main_on_the_route(program):
    program.files_released.set()
    program.wait_handed_over()
    program.wait_main_url(program.main_page(), FILES, 30)
    expect_equal(program.service.paths("/orvane/files"), [FILES_PATH], "route loads")


if __name__ == "__main__":
    with FirstLaunch(sys.argv[1]) as launched:
        failed = run_checks(globals(), launched)
        if failed:
            print("---- program output ----\n" + launched.app.output()[-6000:], flush=True)
    sys.exit(failed)
