"""The program under test with its stand-in service, as one fixture for a test script."""

import sys
import threading
import time

from . import x11
from .app import CONSOLE_ORIGIN, CONSOLE_START_URL, App, is_main, is_splash
from .standin import StandInService, console_page
from .testing import run_checks, wait_until

DESKTOP_USER_AGENT = (
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36 OrvaneNativeDesktop/1.11.0"
)
START_PATH = "/orvane/workspace?app=desktop"


class Program:
    """Starts the stand-in service and the executable named by argv[1]; the start page can be held back."""

    def __init__(self, executable, hold_start_page=False, args=(), answer_after_splash=False, start_page_delay=0.0,
                 env=None):
        """The start page (the console start URL, as "main" loads it) is answered `start_page_delay` seconds after
        it is asked for, or never while `hold_start_page` holds it (until start_page_released is set). Other
        console pages, the routes on the same path included, are answered at once. `answer_after_splash` holds the
        start page until the splash page is up."""
        self.service = StandInService()
        self.app = App(executable, args, env)
        self.start_page_released = threading.Event()
        self.start_page_requested = threading.Event()
        self.start_page_delay = start_page_delay
        self.answer_after_splash = answer_after_splash and not hold_start_page
        self._closing = threading.Event()
        if not hold_start_page:
            self.start_page_released.set()

        def start_page(request):
            if request.path != START_PATH:
                return console_page(request)
            self.start_page_requested.set()
            self.start_page_released.wait(90)
            if self.start_page_delay:
                self._closing.wait(self.start_page_delay)
            return console_page(request)

        self.service.route("GET", "/orvane/workspace", start_page)

    def __enter__(self):
        self.service.__enter__()
        self.app.start()
        if not self.answer_after_splash:
            return self
        self.start_page_released.clear()
        threading.Thread(target=self._release_after_splash, daemon=True).start()
        return self

    def _release_after_splash(self):
        try:
            self.app.splash(60).close()
            time.sleep(0.3)
        except Exception:  # noqa: BLE001 - the start page must not stay held whatever happened
            pass
        self.start_page_released.set()

    def __exit__(self, *exc):
        self._closing.set()
        self.start_page_released.set()
        self.app.__exit__(*exc)
        self.service.__exit__(*exc)

    def keep_splash(self):
        """Turns the splash window's page into the Local Bridge page (as its own link does), so the window stays a
        local "splash" window without the splash page's hand-over timers. Returns that page."""
        page = self.app.splash()
        page.evaluate("location.hash = '#/bridge'; true")
        page.wait_for("location.hash === '#/bridge' && !!window.__ORVANE__")
        return page

    def bridge_page(self):
        """Opens the Local Bridge window from the tray: a local page that outlives the splash window and every
        navigation of "main"."""
        x11.choose_tray_menu_item(6)
        return self.app.local("/bridge")

    def main_page(self, timeout=60.0):
        return self.app.main(timeout)

    def wait_main_url(self, page, url, timeout=20.0):
        try:
            return wait_until(lambda: page.evaluate("location.href") == url, timeout, message=f"main at {url}")
        except AssertionError:
            raise AssertionError(f"main is at {page.evaluate('location.href')!r}, not {url!r}; "
                                 f"requests: {self.service.paths()[-5:]}") from None

    def wait_handed_over(self, timeout=60.0):
        """Waits until the splash page has put "main" in its place (only "main" visible, splash page gone)."""
        self.app.main_target(timeout)  # the splash exists by then
        self.app.devtools.wait_gone(is_splash, timeout)
        return x11.wait_visible_count("^Orvane$", 1, timeout)


def listen_script(event, store):
    """Page script that registers a listener collecting payloads into window[store]."""
    return (
        f"(async () => {{ window.{store} = []; await window.__ORVANE__.listen({event!r}, "
        f"p => window.{store}.push(p)); return true; }})()"
    )


def run_program_checks(namespace, **program_options):
    with Program(sys.argv[1], **program_options) as program:
        failed = run_checks(namespace, program)
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


__all__ = ["CONSOLE_ORIGIN", "CONSOLE_START_URL", "DESKTOP_USER_AGENT", "Program", "is_main", "listen_script",
           "run_program_checks", "START_PATH"]
