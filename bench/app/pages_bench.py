"""Time from navigation to first paint of the splash, Quick Ask and Local Bridge screens inside the real program's
Qt WebEngine, read through DevTools. Reported, not asserted.

For each screen, in its own window: the first load when the window opens (cold), then ROUNDS reloads (warm). Per
load: first paint and first contentful paint (the paint timing entries), DOMContentLoaded, and "screen" = the
first animation frame in which the screen's own root element is in the document, all in milliseconds since the
navigation began. A cold figure reads n/a when the window's first load left no paint entry (a window that was
created hidden and loaded its page before it was shown).

Run inside the end-to-end sandbox: cmake --build <build> --target orvane-pages-bench
(or tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/pages_bench.py <orvane-desktop>, with PYTHONPATH=tests/e2e)
"""

import statistics
import sys
import threading
import time

from orvane_e2e import x11
from orvane_e2e.app import App, is_local
from orvane_e2e.standin import StandInService, console_page

ROUNDS = 15
QUICK_ASK, LOCAL_BRIDGE = 2, 6

# Records the first frame that shows the screen's root; installed before every new document of the window.
PROBE = """
(() => {
  const selector = %r;
  const look = () => {
    if (document.querySelector(selector)) {
      requestAnimationFrame(() => { window.__screenPaint = performance.now(); });
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();
"""

READ = """(() => {
  const paint = Object.fromEntries(performance.getEntriesByType('paint').map(e => [e.name, e.startTime]));
  const nav = performance.getEntriesByType('navigation')[0];
  return {fp: paint['first-paint'] ?? null, fcp: paint['first-contentful-paint'] ?? null,
          dcl: nav ? nav.domContentLoadedEventEnd : null, screen: window.__screenPaint ?? null};
})()"""

SCREENS = [
    ("splash", ".ov-splash-root", None),
    ("Quick Ask", ".ov-quick-ask-input", QUICK_ASK),
    ("Local Bridge", ".ov-bridge-page", LOCAL_BRIDGE),
]


def wait_value(page, expression, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = page.evaluate(expression)
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError(f"timed out waiting for {expression}")


def measure_load(page):
    wait_value(page, "window.__screenPaint !== undefined && document.readyState === 'complete'")
    wait_value(page, "performance.getEntriesByType('paint').length >= 2 || performance.now() > 3000")
    return page.evaluate(READ)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "      n/a"
    return f"{statistics.median(values):7.1f} ({min(values):6.1f}-{max(values):6.1f})"


def bench_screen(app, name, selector, tray_item):
    if tray_item is None:
        page = app.splash(60)
    else:
        x11.choose_tray_menu_item(tray_item)
        route = "/spotlight" if tray_item == QUICK_ASK else "/bridge"
        page = app.devtools.page(is_local(route), 30, name)
    page.call("Page.enable")
    page.call("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE % selector})
    wait_value(page, f"!!document.querySelector({selector!r}) && document.readyState === 'complete'")
    cold = page.evaluate(READ)  # the probe came too late for this load's screen frame
    warm = []
    for _ in range(ROUNDS):
        page.call("Page.reload", {"ignoreCache": False})
        time.sleep(0.05)
        warm.append(measure_load(page))
    return cold, warm


def main(executable):
    service = StandInService()
    held = threading.Event()  # "main" never reports ready: the splash stays up to its deadline
    def start_page(request):
        held.wait(120)
        return console_page(request)

    service.route("GET", "/orvane/workspace", start_page)
    results = []
    with service, App(executable, log_name="pages-bench") as app:
        try:
            for name, selector, tray_item in SCREENS:
                results.append((name, *bench_screen(app, name, selector, tray_item)))
        finally:
            held.set()
    print(f"First paint in Qt WebEngine, ms since navigation start; warm: median (min-max) of {ROUNDS} reloads")
    print(f"{'screen':<13} {'first paint':>22} {'first contentful':>22} {'screen painted':>22} {'DOMContentLoaded':>22}"
          f" | cold FP / FCP")
    for name, cold, warm in results:
        row = [summary([w[key] for w in warm]) for key in ("fp", "fcp", "screen", "dcl")]
        cold_text = " / ".join("n/a" if cold[k] is None else f"{cold[k]:.1f}" for k in ("fp", "fcp"))
        print(f"{name:<13} " + " ".join(f"{cell:>22}" for cell in row) + f" | {cold_text}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
