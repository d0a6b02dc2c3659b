"""The service's API on the stand-in, as far as the embedded pages and the program's own clients use it.

Mounted onto a StandInService:
  - sign-in: POST /api/auth/v1/token?grant_type=refresh_token (refresh tokens rotate, earlier ones stay valid so that
    two pages refreshing at once do not sign each other out);
  - the account context that the pages load after sign-in (/api/v2/...), answered with small fixed records;
  - the notification stream (/api/v2/notifications/stream), one comment and the end of the answer;
  - the tunnel API of /api/bridge (list, create, revoke) for the signed-in user, and the daemon's poll and complete
    calls on the same path with the tunnel's connector token;
  - the release endpoint: the pages' release record without a target, the updater's manifest with one, and the
    packages under /releases/.
Every answer carries CORS headers for the local pages' origin; the API answers 401 without a valid bearer token.
"""

import json
import secrets
import threading
import time
from urllib.parse import parse_qs

from .standin import Response
from .testing import patient

CONNECTOR_PREFIX = "ov_bridge_"
LOCAL_ORIGINS = ("orvane-app://orvane.localhost",)

ACCOUNT_ROUTES = {
    "/api/v2/context": {"teamId": "team-1", "teams": [{"id": "team-1", "name": "Flows"}], "tier": "Pro",
                        "activeWorkspace": {"id": "ws-1", "name": "Main"}},
    "/api/v2/account/teams": {"teams": [{"id": "team-1", "name": "Flows"}], "activeTeamId": "team-1"},
    "/api/v2/workspaces": {"workspaces": [{"id": "ws-1", "name": "Main", "isActive": True}], "limit": 3, "owned": 1},
    "/api/v2/runs/live": {"runs": [], "live": 0},
    "/api/v2/notifications": {"notifications": [], "unread": 0},
    "/api/v2/runtime": {"runtime_instances": []},
    "/api/v2/onboarding": {"onboarded": True},
}


def session_record(access_token, refresh_token, expires_at_ms, email="flows@orvane.test"):
    """The session text as the front end stores it."""
    return json.dumps({"accessToken": access_token, "refreshToken": refresh_token, "expiresAt": expires_at_ms,
                       "user": {"id": "user-1", "email": email}})


class ServiceApi:
    def __init__(self, service, access_tokens=(), refresh_tokens=()):
        self.service = service
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self.access_tokens = set(access_tokens)
        self.refresh_tokens = set(refresh_tokens)
        self.refreshes = 0
        self.tunnels = []  # dicts: id, label, allowedTargets, permissions
        self.connector_tokens = {}  # tunnel id -> token
        self.jobs = {}  # tunnel id -> list of queued jobs
        self.results = {}  # job id -> complete call body
        self.polls = []  # (tunnel id, Authorization header)
        self._polls_released = None  # an unset Event while polls are held
        self.held_polls = 0  # polls waiting for their answer now
        self.dropped_polls = 0  # held polls whose client gave up the connection
        self.manifest = None  # updater manifest (dict) or None for 204
        self.packages = {}  # name -> bytes
        self.latest_release = {"version": "1.11.0"}
        self._mount()

    # Mounting.
    def _mount(self):
        for path in ACCOUNT_ROUTES:
            self._route("GET", path, self._account)
        self._route("POST", "/api/auth/v1/token", self._token)
        self._route("GET", "/api/v2/notifications/stream", self._stream)
        self._route("GET", "/api/bridge", self._list_tunnels)
        self._route("POST", "/api/bridge", self._bridge_post)
        self._route("DELETE", "/api/bridge", self._revoke_tunnel)
        self._route("GET", "/api/releases/latest", self._releases)

    def _route(self, method, path, handler):
        def with_cors(request):
            return self._cors(request, handler(request))

        self.service.route(method, path, with_cors)
        self.service.route("OPTIONS", path, self._preflight)

    @staticmethod
    def _cors(request, response):
        origin = request.headers.get("Origin")
        if origin in LOCAL_ORIGINS:
            response.headers["Access-Control-Allow-Origin"] = origin
            response.headers["Vary"] = "Origin"
        return response

    def _preflight(self, request):
        response = Response(204)
        response.headers["Access-Control-Allow-Methods"] = "GET, POST, PUT, PATCH, DELETE"
        wanted = request.headers.get("Access-Control-Request-Headers")
        if wanted:
            response.headers["Access-Control-Allow-Headers"] = wanted
        response.headers["Access-Control-Max-Age"] = "600"
        return self._cors(request, response)

    # Sign-in and the account.
    def _signed_in(self, request):
        header = request.headers.get("Authorization", "")
        with self._lock:
            return header.startswith("Bearer ") and header[len("Bearer "):] in self.access_tokens

    def _token(self, request):
        if parse_qs(request.query).get("grant_type") != ["refresh_token"]:
            return Response.json({"error_description": "unsupported grant"}, 400)
        try:
            token = json.loads(request.body).get("refresh_token")
        except (ValueError, AttributeError):
            token = None
        with self._changed:
            if token not in self.refresh_tokens:
                return Response.json({"error_description": "Invalid Refresh Token"}, 400)
            self.refreshes += 1
            access, refresh = f"at-{self.refreshes}-{secrets.token_hex(8)}", f"rt-{self.refreshes}"
            self.access_tokens.add(access)
            self.refresh_tokens.add(refresh)
            self._changed.notify_all()
        return Response.json({"access_token": access, "refresh_token": refresh, "expires_in": 3600,
                              "token_type": "bearer", "user": {"id": "user-1", "email": "flows@orvane.test"}})

    def _account(self, request):
        if not self._signed_in(request):
            return Response.json({"error": "unauthorised"}, 401)
        return Response.json(ACCOUNT_ROUTES[request.route])

    def _stream(self, request):
        if not self._signed_in(request):
            return Response.json({"error": "unauthorised"}, 401)
        return Response(200, b": connected\n\n", "text/event-stream")

    # Tunnels, for the signed-in user.
    def _list_tunnels(self, request):
        if not self._signed_in(request):
            return Response.json({"error": "unauthorised"}, 401)
        with self._lock:
            return Response.json({"tunnels": [dict(t) for t in self.tunnels]})

    def _bridge_post(self, request):
        try:
            body = json.loads(request.body)
        except ValueError:
            return Response.json({"error": "invalid JSON"}, 400)
        if isinstance(body, dict) and "action" in body:
            return self._daemon_call(request, body)
        if not self._signed_in(request):
            return Response.json({"error": "unauthorised"}, 401)
        with self._changed:
            tunnel = {"id": f"tun-{len(self.tunnels) + 1}", "label": body.get("label"),
                      "allowedTargets": list(body.get("allowedTargets") or []),
                      "permissions": body.get("permissions"), "createdAt": int(time.time())}
            token = CONNECTOR_PREFIX + secrets.token_hex(16)
            self.tunnels.append(tunnel)
            self.connector_tokens[tunnel["id"]] = token
            self._changed.notify_all()
        return Response.json({"tunnel": dict(tunnel), "connectorToken": token}, 201)

    def _revoke_tunnel(self, request):
        if not self._signed_in(request):
            return Response.json({"error": "unauthorised"}, 401)
        tunnel_id = parse_qs(request.query).get("tunnelId", [None])[0]
        with self._changed:
            self.tunnels = [t for t in self.tunnels if t["id"] != tunnel_id]
            self.connector_tokens.pop(tunnel_id, None)
            self._changed.notify_all()
        return Response.json({"ok": True})

    # The daemon's calls.
    def _daemon_call(self, request, body):
        tunnel_id = body.get("tunnelId")
        authorization = request.headers.get("Authorization", "")
        with self._changed:
            released = None
            if body.get("action") == "poll":
                self.polls.append((tunnel_id, authorization))
                released = self._polls_released
            self._changed.notify_all()
        if released is not None:
            self._hold_poll(request, released)
        with self._changed:
            token = self.connector_tokens.get(tunnel_id)
            if token is None or authorization != "Bearer " + token:
                return Response.json({"error": "invalid connector token"}, 401)
            if body.get("action") == "poll":
                queue = self.jobs.get(tunnel_id) or []
                return Response.json({"job": queue.pop(0) if queue else None})
            if body.get("action") == "complete":
                self.results[body.get("jobId")] = body
                self._changed.notify_all()
                return Response.json({"ok": True})
        return Response.json({"error": "unknown action"}, 400)

    def _hold_poll(self, request, released):
        with self._changed:
            self.held_polls += 1
            self._changed.notify_all()
        dropped = request.wait_dropped(released)
        with self._changed:
            self.held_polls -= 1
            self.dropped_polls += dropped
            self._changed.notify_all()

    def hold_polls(self):
        """From now on the daemon's polls get no answer (as when the service has nothing for a long time) until
        release_polls()."""
        with self._changed:
            self._polls_released = threading.Event()

    def release_polls(self):
        with self._changed:
            if self._polls_released is not None:
                self._polls_released.set()
            self._polls_released = None

    def wait_held_poll(self, timeout=20.0):
        with self._changed:
            if not self._changed.wait_for(lambda: self.held_polls > 0, patient(timeout)):
                raise AssertionError("no poll came to be held")

    def wait_dropped_poll(self, timeout=20.0):
        """Waits until the daemon gives up a held poll, as it does when it stops."""
        with self._changed:
            if not self._changed.wait_for(lambda: self.dropped_polls > 0, patient(timeout)):
                raise AssertionError(f"the daemon kept its poll open ({self.held_polls} held)")

    def queue_job(self, tunnel_id, job):
        with self._changed:
            self.jobs.setdefault(tunnel_id, []).append(job)

    def wait_result(self, job_id, timeout=20.0):
        with self._changed:
            if not self._changed.wait_for(lambda: job_id in self.results, patient(timeout)):
                raise AssertionError(f"no complete call for job {job_id}")
            return self.results[job_id]

    def wait_tunnels(self, count, timeout=20.0):
        with self._changed:
            if not self._changed.wait_for(lambda: len(self.tunnels) >= count, patient(timeout)):
                raise AssertionError(f"expected {count} tunnels, have {self.tunnels}")
            return [dict(t) for t in self.tunnels]

    def polls_since(self, index=0):
        with self._lock:
            return list(self.polls[index:])

    # Releases.
    def _releases(self, request):
        if "target" not in parse_qs(request.query):
            return Response.json(self.latest_release)
        with self._lock:
            manifest = self.manifest
        return Response(204) if manifest is None else Response.json(manifest)

    def _package(self, request):
        with self._lock:
            data = self.packages.get(request.route)
        return Response(404, b"no such package") if data is None else Response(200, data, "application/octet-stream")

    def publish_package(self, name, data):
        """Serves `data` at https://<service host>/releases/<name>; returns the path."""
        path = f"/releases/{name}"
        with self._lock:
            self.packages[path] = data
        self.service.route("GET", path, self._package)
        return path
