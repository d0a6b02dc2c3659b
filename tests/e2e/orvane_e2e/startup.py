"""Start-up at realistic moments: the console stand-in answers "main"'s start page at once, late or never."""

import os
import time

from websocket import WebSocketException

from . import x11
from .app import is_splash
from .cdp import JsError
from .program import Program
from .testing import wait_until

# Seconds until the start page is answered; None: never.
CONSOLE_TIMINGS = {"now": 0.0, "50ms": 0.05, "1s": 1.0, "never": None}
OFFLINE_SCREEN = "Waiting for Workspace Console"


def repetitions():
    """How often each case runs: ORVANE_E2E_REPEAT (the stress runs set 10), else once."""
    return max(1, int(os.environ.get("ORVANE_E2E_REPEAT", "1")))


def program_for(executable, timing, **options):
    delay = CONSOLE_TIMINGS[timing]
    return Program(executable, hold_start_page=delay is None, start_page_delay=delay or 0.0, **options)


def primary_socket():
    """Where the running copy takes second starts (the program's identifier and the user's id): the runtime folder,
    else a private folder of that name in the temporary folder."""
    name = f"app.veldaro.orvane.desktop-{os.getuid()}"
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and os.path.isdir(runtime):
        return os.path.join(runtime, f"{name}.sock")
    return os.path.join(os.path.realpath(os.environ.get("TMPDIR") or "/tmp"), name, f"{name}.sock")


def forget_primary():
    """Removes the socket a copy ended by a signal leaves behind, so that wait_primary() waits for the next one."""
    try:
        os.unlink(primary_socket())
    except FileNotFoundError:
        pass


def wait_primary(timeout=60.0):
    """Waits until a started copy has made itself the running one: of two copies started at the same moment either
    may win, and a test wants the one it started first."""
    wait_until(lambda: os.path.exists(primary_socket()), timeout, interval=0.01, message="the primary's socket")


def splash_offline(page):
    """Makes the splash page's web view report that it is offline. A splash page that has not learnt that "main"
    is ready then shows its offline screen at its deadline instead of handing over, which a test can see.
    False if the page had already gone (handed over) before that could be done, on a slow machine."""
    try:
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        page.wait_for("navigator.onLine === false")
        return True
    except (JsError, WebSocketException, OSError, AssertionError):
        return False


def splash_text(page):
    try:
        return page.evaluate("document.body ? document.body.innerText : ''") or ""
    except Exception:  # noqa: BLE001 - the page goes away with its window at the hand-over
        return ""


def wait_hand_over_or_offline(program, splash, timeout=60.0):
    """Waits until the splash has put "main" in its place ("handed over") or shows its offline screen
    ("offline"); returns which, and the wall-clock time at which it was seen."""
    def outcome():
        if OFFLINE_SCREEN in splash_text(splash):
            return "offline"
        targets = program.app.devtools.targets()
        if not any(is_splash(t) for t in targets) and len(x11.visible_windows("^Orvane$")) == 1:
            return "handed over"
        return None

    seen = wait_until(outcome, timeout, interval=0.02, message="the hand-over to \"main\" or the offline screen")
    return seen, time.time()
