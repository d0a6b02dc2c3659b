"""A small Chrome DevTools Protocol client over Qt WebEngine's remote debugging endpoint."""

import itertools
import json
import time
import urllib.request

import websocket

from .testing import deadline_after, patient


class JsError(Exception):
    pass


class Page:
    def __init__(self, target):
        self.target = target
        self._ids = itertools.count(1)
        self._socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=patient(30),
                                                     suppress_origin=True)

    def close(self):
        self._socket.close()

    def call(self, method, params=None, timeout=30.0):
        message_id = next(self._ids)
        self._socket.send(json.dumps({"id": message_id, "method": method, "params": params or {}}))
        deadline = deadline_after(timeout)
        while True:
            self._socket.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                reply = json.loads(self._socket.recv())
            except websocket.WebSocketTimeoutException:
                raise AssertionError(f"timed out waiting for the answer to {method}") from None
            if reply.get("id") == message_id:
                if "error" in reply:
                    raise JsError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def evaluate(self, expression, timeout=30.0):
        """Evaluates `expression` (awaiting a promise) and returns its JSON value; raises JsError on a throw."""
        result = self.call(
            "Runtime.evaluate",
            {"expression": expression, "awaitPromise": True, "returnByValue": True, "userGesture": True},
            timeout,
        )
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            exception = details.get("exception", {})
            raise JsError(exception.get("value", exception.get("description", details.get("text"))))
        return result.get("result", {}).get("value")

    def invoke(self, command, args=None):
        """Calls the page runtime's invoke; returns ("ok", value) or ("error", value)."""
        script = (
            "window.__ORVANE__.invoke(%s, %s).then(v => ({ok: true, v: v === undefined ? null : v}),"
            " e => ({ok: false, v: e}))" % (json.dumps(command), json.dumps(args if args is not None else {}))
        )
        outcome = self.evaluate(script)
        return ("ok" if outcome["ok"] else "error", outcome["v"])

    def wait_for(self, expression, timeout=20.0, interval=0.1):
        deadline = deadline_after(timeout)
        last = None
        while time.monotonic() < deadline:
            try:
                last = self.evaluate(expression)
                if last:
                    return last
            except (JsError, websocket.WebSocketException):
                pass
            time.sleep(interval)
        raise AssertionError(f"timed out waiting for {expression!r} (last value {last!r})")

    def url(self):
        return self.evaluate("location.href")


class DevTools:
    def __init__(self, port):
        self.port = port

    def targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=5) as reply:
            return [t for t in json.load(reply) if t.get("type") == "page"]

    def wait_target(self, predicate, timeout=30.0, description="target"):
        deadline = deadline_after(timeout)
        seen = []
        while time.monotonic() < deadline:
            try:
                seen = self.targets()
            except OSError:
                seen = []
            for target in seen:
                if predicate(target):
                    return target
            time.sleep(0.1)
        raise AssertionError(f"no {description} among DevTools targets: {[t.get('url') for t in seen]}")

    def page(self, predicate, timeout=30.0, description="page"):
        return Page(self.wait_target(predicate, timeout, description))

    def wait_gone(self, predicate, timeout=20.0):
        deadline = deadline_after(timeout)
        while time.monotonic() < deadline:
            try:
                if not any(predicate(t) for t in self.targets()):
                    return
            except OSError:
                pass  # the endpoint is not up yet
            time.sleep(0.1)
        raise AssertionError("target still present")
