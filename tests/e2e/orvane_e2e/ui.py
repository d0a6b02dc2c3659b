"""Driving a page as a user does: real mouse and keyboard input through DevTools, text as shown, screenshots."""

import base64
import json
import os

from .testing import wait_until

ARTIFACTS = os.environ.get("ORVANE_E2E_ARTIFACTS") or os.path.normpath(
    os.path.join(os.path.dirname(__file__), "..", "..", "..", "test-artifacts", "e2e"))


def _element(selector, text=None):
    """Page expression for the first element matching `selector` (and whose text contains `text`)."""
    if text is None:
        return f"document.querySelector({json.dumps(selector)})"
    return (f"[...document.querySelectorAll({json.dumps(selector)})]"
            f".find(e => e.textContent.includes({json.dumps(text)}))")


def centre(page, selector, text=None, timeout=20.0):
    script = (f"(() => {{ const e = {_element(selector, text)}; if (!e) return null;"
              " e.scrollIntoView({block: 'center'});"
              " const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 ?"
              " [r.left + r.width / 2, r.top + r.height / 2] : null; })()")
    return wait_until(lambda: page.evaluate(script), timeout, message=f"{selector} {text or ''} on the page")


def click(page, selector, text=None):
    x, y = centre(page, selector, text)
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def fill(page, selector, value):
    """Focuses a field, selects what it holds and types `value` over it."""
    click(page, selector)
    page.evaluate(f"(() => {{ const e = {_element(selector)}; e.focus(); e.select(); return true; }})()")
    page.call("Input.insertText", {"text": value})
    wait_until(lambda: page.evaluate(f"{_element(selector)}.value") == value, 10, message=f"{selector} = {value!r}")


def text(page):
    return page.evaluate("document.body ? document.body.innerText : ''")


def wait_text(page, wanted, timeout=20.0):
    """Waits until the page shows `wanted`; returns the whole text."""
    return wait_until(lambda: (lambda shown: shown if wanted in shown else None)(text(page)), timeout,
                      message=f"{wanted!r} on the page")


# Resolves once every animation and transition that ends has ended (one may start another), and the page has then
# drawn a frame: what a screenshot shows is the settled state, not a moment of a fade. Endless ones (a blinking
# face) are part of the settled state. A hidden page draws no frames, nor moves its animations on.
SETTLED = """(async () => {
  if (document.visibilityState !== 'visible') return false;
  for (;;) {
    const running = document.getAnimations().filter(a => a.playState === 'running' && a.effect
      && Number.isFinite(a.effect.getComputedTiming().endTime));
    if (running.length === 0) break;
    await Promise.all(running.map(a => a.finished.catch(() => null)));
  }
  await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return true;
})()"""


def settle(page):
    page.evaluate(SETTLED)


def screenshot(page, name):
    """Saves what the page shows once it has settled as <artifacts>/<name>.png; returns the path."""
    settle(page)
    os.makedirs(ARTIFACTS, exist_ok=True)
    data = page.call("Page.captureScreenshot", {"format": "png"})["data"]
    path = os.path.join(ARTIFACTS, name + ".png")
    with open(path, "wb") as out:
        out.write(base64.b64decode(data))
    return path
