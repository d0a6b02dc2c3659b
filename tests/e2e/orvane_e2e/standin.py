"""Stand-in for the console and the service on loopback over TLS, under both host names.

Every request is recorded (method, host, path with query) so tests can assert navigations. Routes are
looked up by (method, path without query); a route is a function (request) -> Response. Paths under
/orvane/ that have no route of their own get a small console page.
"""

import html
import json
import os
import select
import ssl
import threading
from dataclasses import dataclass, field
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

from .testing import patient


@dataclass
class Request:
    method: str
    host: str
    path: str  # path and query as sent
    headers: dict
    body: bytes
    connection: object = field(default=None, repr=False, compare=False)  # the client's socket

    @property
    def route(self):
        return urlsplit(self.path).path

    @property
    def query(self):
        return urlsplit(self.path).query

    def wait_dropped(self, released):
        """While an answer is held: waits until the client gives up its connection (True) or `released` is set
        (False). A client waiting for an answer sends nothing, so anything to read is the connection's end."""
        while not released.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable:
                try:
                    return self.connection.recv(1) == b""
                except OSError:
                    return True
        return False


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/plain; charset=utf-8"
    headers: dict = field(default_factory=dict)
    # An answer cut in two: the first `pause_at` bytes of the body go at once, the rest once `resume` is set.
    pause_at: int = None
    resume: object = None  # a threading.Event

    @staticmethod
    def json(value, status=200):
        return Response(status, json.dumps(value).encode(), "application/json")

    @staticmethod
    def html(text, status=200):
        return Response(status, text.encode(), "text/html; charset=utf-8")


def console_page(request):
    title = html.escape(request.path)
    return Response.html(
        "<!doctype html><html><head><meta charset=utf-8><title>Console "
        + title
        + "</title></head><body><h1>Orvane console stand-in</h1><p id=path>"
        + title
        + "</p></body></html>"
    )


class StandInService:
    def __init__(self, port=443, cert=None, key=None):
        self.routes = {}
        self.requests = []
        # What happened below the requests, for a failure's message: a connection that never got a complete
        # request through (stuck or failed in its handshake) leaves no request behind.
        self.connections = 0
        self.handshakes = []  # the server name of each TLS client hello
        self.handshake_failures = []
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def setup(self):
                with service._lock:
                    service.connections += 1
                try:
                    self.request.do_handshake()
                except OSError as error:
                    with service._lock:
                        service.handshake_failures.append(repr(error))
                    raise
                super().setup()

            def send_error(self, code, message=None, explain=None):
                # A request line longer than the handler reads: take in the rest of the request before answering,
                # as a web server does. Closed with the client's bytes still unread, the connection would be reset
                # under the answer, and the client might never see it.
                if code == HTTPStatus.REQUEST_URI_TOO_LONG:
                    line_ended = False  # the line read so far was cut short
                    while True:
                        chunk = self.rfile.readline(65537)
                        if not chunk or (line_ended and chunk in (b"\r\n", b"\n")):
                            break
                        line_ended = chunk.endswith(b"\n")
                super().send_error(code, message, explain)

            def _handle(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                request = Request(self.command, self.headers.get("Host", ""), self.path, dict(self.headers), body,
                                  self.connection)
                service._record(request)
                route = service.routes.get((self.command, request.route))
                if route is not None:
                    response = route(request)
                elif self.command == "GET" and request.route.startswith("/orvane/"):
                    response = console_page(request)
                else:
                    response = Response(404, b"not found")
                self.send_response(response.status)
                self.send_header("Content-Type", response.content_type)
                self.send_header("Content-Length", str(len(response.body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in response.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                if self.command == "HEAD":
                    return
                if response.pause_at is None:
                    self.wfile.write(response.body)
                    return
                self.wfile.write(response.body[:response.pause_at])
                self.wfile.flush()
                response.resume.wait(patient(120))
                self.wfile.write(response.body[response.pause_at:])

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = _handle

        class Server(ThreadingHTTPServer):
            # A web engine opens several connections at once, some ahead of time; socketserver's backlog of 5
            # would leave the rest to the kernel's SYN retries while the accepting thread is slow to run.
            request_queue_size = 128

        self.server = Server(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        self.server.handle_error = lambda *args: None  # clients that drop a connection are no test failure
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert or os.environ["ORVANE_E2E_CERT"], key or os.environ["ORVANE_E2E_KEY"])
        context.sni_callback = self._handshake_named
        # The handshake happens in each connection's own thread: done in accept(), one idle connection (Chromium
        # opens some ahead of time) would hold up every other client.
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True, do_handshake_on_connect=False)
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def _handshake_named(self, ssl_socket, server_name, context):
        with self._lock:
            self.handshakes.append(server_name)

    def connection_summary(self):
        # Without the lock: wait_for_path() calls this while holding it.
        hellos, failures = list(self.handshakes), list(self.handshake_failures)
        named = {name: hellos.count(name) for name in set(hellos)}
        return (f"{self.connections} connections accepted, TLS hellos by server name {named}, "
                f"{len(failures)} handshakes failed {failures[-3:]}")

    def route(self, method, path, handler):
        self.routes[(method, path)] = handler

    def _record(self, request):
        with self._changed:
            self.requests.append(request)
            self._changed.notify_all()

    def paths(self, route_prefix=""):
        with self._lock:
            return [r.path for r in self.requests if r.route.startswith(route_prefix)]

    def wait_for_path(self, path, timeout=20.0, after=0):
        """Waits until a request for exactly `path` (with query) arrives; returns its index."""
        with self._changed:
            def found():
                for index in range(after, len(self.requests)):
                    if self.requests[index].path == path:
                        return index
                return None

            self._changed.wait_for(lambda: found() is not None, patient(timeout))
            index = found()
            if index is None:
                raise AssertionError(f"no request for {path!r}; seen: {[r.path for r in self.requests]}; "
                                     f"{self.connection_summary()}")
            return index

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
