"""A window's renderer ended, its page once it is back, and whether that page's runtime works."""

import json

import websocket

from orvane_e2e.program import listen_script
from orvane_e2e.testing import expect_equal, wait_until


def end_renderer_of(page):
    """Crashes the renderer of `page`, once its current document is marked as the old one; lets go of the page."""
    page.evaluate("window.__before_end = 1; true")
    try:
        page.call("Page.crash", timeout=1)
    except Exception:  # noqa: BLE001 - the answer goes down with the renderer
        pass
    page.close()


def end_renderer(program, shows):
    """Crashes the renderer of the page of the window whose target `shows` matches."""
    end_renderer_of(program.app.devtools.page(shows, 30, "the window's page"))


def back(program, shows, timeout=30.0):
    """The window's page once a new document with the runtime is up in it (the window whose target `shows`
    matches: a window gets a new page when its renderer ends). The old document is the one marked
    `window.__before_end`."""
    def fresh():
        try:
            page = program.app.devtools.page(shows, 5, "the window's page")
        # A target still listed while its old page goes refuses the connection; the new page comes next.
        except (AssertionError, OSError, websocket.WebSocketException):
            return None
        try:
            if page.evaluate("document.readyState === 'complete' && !!window.__ORVANE__ && !window.__before_end", 5):
                return page
        except Exception:  # noqa: BLE001 - a page still on its way back has no answer yet
            pass
        page.close()
        return None

    return wait_until(fresh, timeout, interval=0.2, message="the page back with a new document")


def answers_an_event_round_trip(page, what):
    """The runtime of the page works: it listens, emits and hears its own event."""
    page.evaluate(listen_script("page-back://ping", "__pings"))
    expect_equal(page.invoke("plugin:event|emit", {"event": "page-back://ping", "payload": what})[0], "ok",
                 f"{what}: emit")
    page.wait_for(f"window.__pings.includes({json.dumps(what)})", 10)
