"""Where the splash page's first frames go: a Chromium trace of each start, taken through the engine's DevTools
server from the moment it answers, up to the splash's first contentful paint. For every run it prints the splash
page's DOMContentLoaded, first paint and first contentful paint, and the tasks of the splash renderer's main thread
that took 10 ms or more in between (a long "CompositeLayers" is the main thread held while the compositor rasters
the frame). Reported, never asserted.

Run inside the end-to-end sandbox, from the checkout:
  tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/paint_trace.py <orvane-desktop> [runs]
Only the categories below: wider sets (ipc, mojom) stop the engine's renderers in this Qt WebEngine.
"""

import json
import os
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import websocket  # noqa: E402
from orvane_e2e.app import is_splash  # noqa: E402
from orvane_e2e.program import Program  # noqa: E402
from orvane_e2e.testing import wait_until  # noqa: E402

CATEGORIES = "devtools.timeline,disabled-by-default-devtools.timeline,v8.execute,toplevel"
LONG_US = 10_000
PAINTS = ("(() => { const p = {}; for (const e of performance.getEntriesByType('paint')) p[e.name] = e.startTime;"
          " return p['first-contentful-paint'] ? p : null; })()")


def browser_socket(port):
    """The browser-wide DevTools endpoint, as soon as the server answers."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=1) as answer:
                return websocket.create_connection(json.load(answer)["webSocketDebuggerUrl"], suppress_origin=True)
        except OSError:
            time.sleep(0.005)
    raise SystemExit("the DevTools server did not answer")


def collect(socket):
    socket.send(json.dumps({"id": 2, "method": "Tracing.end"}))
    events = []
    while True:
        message = json.loads(socket.recv())
        if message.get("method") == "Tracing.dataCollected":
            events += message["params"]["value"]
        elif message.get("method") == "Tracing.tracingComplete":
            return events


def splash_tasks(events):
    """(DOMContentLoaded, first paint, first contentful paint, long tasks) of the splash renderer, in ms after
    DOMContentLoaded; the splash is the renderer whose first paint comes first (the console's window is hidden)."""
    paints = sorted((e["ts"], e["pid"]) for e in events if e.get("name") == "firstPaint")
    if not paints:
        return None
    pid = paints[0][1]
    mark = lambda name: next((e["ts"] for e in events if e.get("pid") == pid and e.get("name") == name), None)  # noqa: E731
    dcl, first, contentful = mark("MarkDOMContent"), mark("firstPaint"), mark("firstContentfulPaint")
    if dcl is None or contentful is None:
        return None
    long = [e for e in events if e.get("pid") == pid and e.get("tid") == pid and e.get("ph") == "X"
            and e.get("dur", 0) >= LONG_US and e["name"] not in ("RunTask", "ThreadControllerImpl::RunTask")
            and dcl - 200_000 <= e["ts"] <= contentful]
    return dcl, first, contentful, sorted(long, key=lambda e: e["ts"])


def main():
    executable = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for run in range(1, runs + 1):
        with Program(executable, answer_after_splash=False) as program:
            socket = browser_socket(program.app.debug_port)
            socket.send(json.dumps({"id": 1, "method": "Tracing.start",
                                    "params": {"categories": CATEGORIES, "transferMode": "ReportEvents"}}))
            splash = program.app.devtools.page(is_splash, 60, "splash page")
            wait_until(lambda: splash.evaluate(PAINTS), 60, 0.02, "first contentful paint")
            found = splash_tasks(collect(socket))
        if found is None:
            print(f"run {run}: no splash paint in the trace", flush=True)
            continue
        dcl, first, contentful, long = found
        print(f"run {run}: after DOMContentLoaded, first paint {(first - dcl) / 1000:+.0f} ms, first contentful "
              f"paint {(contentful - dcl) / 1000:+.0f} ms", flush=True)
        for event in long:
            print(f"    {(event['ts'] - dcl) / 1000:+7.1f} ms  {event['dur'] / 1000:6.1f} ms  {event['name']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
