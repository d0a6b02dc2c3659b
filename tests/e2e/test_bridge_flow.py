"""A user's way from start to a working local bridge, in the real program against the stand-in service.

A session that has expired is already in the Secret Service; the splash hands over to "main"; the tray opens Local
Bridge, whose page refreshes the session and stores the new one; Mint & Connect creates a tunnel and starts the
daemon; a job from the service reaches a real local HTTP service; Stop Bridge stops it; the row's Start connects
again with the minted token; Revoke asks first, then removes the tunnel. Screenshots of the splash,
Quick Ask and Local Bridge pages are kept under test-artifacts/e2e/.
"""

import json
import sys
import time

from orvane_e2e import keyring, ui, x11
from orvane_e2e.local_service import LocalService
from orvane_e2e.program import START_PATH, Program
from orvane_e2e.service_api import CONNECTOR_PREFIX, ServiceApi, session_record
from orvane_e2e.testing import expect_equal, run_checks, wait_until

QUICK_ASK, LOCAL_BRIDGE = 2, 6
STALE_ACCESS, FIRST_REFRESH = "at-expired", "rt-0"


class Flow:
    def __init__(self, program, api, local):
        self.program, self.api, self.local = program, api, local
        self.bridge = None
        self.tunnel = None


def check_splash_shows_the_wordmark_and_caption(flow):
    splash = flow.program.app.splash()
    splash.wait_for("!!document.querySelector('.ov-splash-root.is-ready')")
    wait_until(lambda: "Preparing workspace · v1.11.0" in ui.text(splash), 10, message="caption with the version")
    splash.wait_for("[...document.images].every(i => i.complete && i.naturalWidth > 0)")
    ui.screenshot(splash, "splash")  # once the wordmark's sheen and the hairline have finished


def check_splash_hands_over_to_main(flow):
    flow.program.service.wait_for_path(START_PATH)
    flow.program.start_page_released.set()
    flow.program.wait_handed_over()
    main = flow.program.main_page()
    main.wait_for("document.readyState === 'complete'")
    expect_equal(main.evaluate("document.getElementById('path').textContent"), START_PATH, "main's page")


def check_quick_ask_opens_from_the_tray(flow):
    x11.choose_tray_menu_item(QUICK_ASK)
    x11.wait_visible_count("^Orvane Quick Ask$", 1)
    page = flow.program.app.local("/spotlight")
    page.wait_for("!!document.querySelector('.ov-quick-ask-input')")
    ui.screenshot(page, "quick-ask")
    x11.choose_tray_menu_item(QUICK_ASK)
    x11.wait_visible_count("^Orvane Quick Ask$", 0)


def check_tray_opens_local_bridge_with_the_restored_session(flow):
    x11.choose_tray_menu_item(LOCAL_BRIDGE)
    x11.wait_visible_count("^Orvane Local Bridge$", 1)
    flow.bridge = flow.program.app.local("/bridge")
    ui.wait_text(flow.bridge, "Local Bridge: Stopped")
    ui.wait_text(flow.bridge, "No bridge tunnels configured yet.")
    # The stored session had expired: the page refreshed it and the new one went back to the Secret Service.
    stored = wait_until(lambda: (lambda s: s if s and json.loads(s)["accessToken"] != STALE_ACCESS else None)(
        keyring.read_session()), 20, message="the refreshed session in the Secret Service")
    session = json.loads(stored)
    assert session["accessToken"] in flow.api.access_tokens, session
    assert session["refreshToken"] in flow.api.refresh_tokens - {FIRST_REFRESH}, session
    # Both clients of the page (sign-in and API) work with refreshed credentials; two refreshes may have raced.
    def bearer_is_fresh(request):
        header = request.headers.get("Authorization", "")
        return header.startswith("Bearer ") and header[7:] in flow.api.access_tokens and header[7:] != STALE_ACCESS

    def seen(method, route):
        return any(r.method == method and r.route == route and bearer_is_fresh(r)
                   for r in list(flow.program.service.requests))

    wait_until(lambda: seen("GET", "/api/bridge"), 20, message="the tunnel list")
    # Signed in and online: the notification stream runs.
    wait_until(lambda: seen("GET", "/api/v2/notifications/stream"), 20, message="the notification stream")


def check_mint_and_connect_creates_a_tunnel_and_starts_the_daemon(flow):
    page = flow.bridge
    ui.fill(page, "input[aria-label='Bridge label']", "Flow Workstation")
    ui.fill(page, "input[aria-label='Allowed targets']", f" {flow.local.origin} , ")
    polls_before = len(flow.api.polls_since())
    ui.click(page, "button[type=submit]", "Mint & Connect")
    tunnel = flow.api.wait_tunnels(1)[0]
    expect_equal((tunnel["label"], tunnel["allowedTargets"], tunnel["permissions"]),
                 ("Flow Workstation", [flow.local.origin], "read_only"), "tunnel draft")
    flow.tunnel = tunnel
    ui.wait_text(page, f"Local Bridge: Connected ({tunnel['id']})")
    ui.wait_text(page, "CONNECTED LOCALLY")
    ui.wait_text(page, f"Started local Orvane Bridge for tunnel {tunnel['id']}")
    token = flow.api.connector_tokens[tunnel["id"]]
    assert token.startswith(CONNECTOR_PREFIX)
    wait_until(lambda: flow.api.polls_since(polls_before), 10, message="the daemon's first poll")
    expect_equal(flow.api.polls_since(polls_before)[0], (tunnel["id"], "Bearer " + token), "poll credentials")


def check_a_job_reaches_the_local_service(flow):
    page, tunnel = flow.bridge, flow.tunnel
    flow.api.queue_job(tunnel["id"], {"id": "job-1", "target": flow.local.origin, "method": "get",
                                      "path": "/hello?from=flow", "headers": {"X-Flow": "1"}})
    result = flow.api.wait_result("job-1")
    expect_equal((result["resultStatus"], json.loads(result["resultBody"]), result["tunnelId"]),
                 (200, {"served": "/hello?from=flow", "method": "GET"}, tunnel["id"]), "complete call")
    expect_equal(len(flow.local.requests), 1, "requests that reached the local service")
    method, path, headers, _ = flow.local.requests[0]
    expect_equal((method, path, headers.get("X-Flow")), ("GET", "/hello?from=flow", "1"), "forwarded request")
    assert "Authorization" not in headers, headers
    ui.wait_text(page, "Jobs completed: 1")
    shown = ui.wait_text(page, f"Forwarded GET -> {flow.local.origin}/hello?from=flow (200)")
    assert "Last heartbeat" in shown, shown
    token = flow.api.connector_tokens[tunnel["id"]]
    outcome, status = page.invoke("bridge_status")
    expect_equal((outcome, status["jobsCompleted"], status["running"]), ("ok", 1, True), "status")
    # The token lives in the page's memory and the daemon only: no status, storage, log or output holds it.
    stored = page.evaluate("JSON.stringify([Object.entries(localStorage), Object.entries(sessionStorage)])")
    places = [("page", shown), ("status", json.dumps(status)), ("web storage", stored),
              ("Secret Service", keyring.read_session() or ""), ("program output", flow.program.app.output())]
    for place, content in places:
        assert token not in content, f"the connector token is in the {place}"
    ui.screenshot(page, "local-bridge-connected")


def check_stop_bridge_stops_polling(flow):
    page = flow.bridge
    # The service has nothing for a while and keeps the poll open: the stop comes while the daemon waits inside a
    # poll that the stand-in has already recorded, never between two.
    flow.api.hold_polls()
    try:
        flow.api.wait_held_poll()
        polls = len(flow.api.polls_since())
        expect_equal(flow.api.dropped_polls, 0, "polls given up before the stop")
        ui.click(page, "button.ov-btn-danger", "Stop Bridge")
        ui.wait_text(page, "Local Bridge: Stopped")
        ui.wait_text(page, "Bridge daemon stopped")
        # The daemon's own sign that the stop reached it: it drops the poll under way instead of waiting it out.
        flow.api.wait_dropped_poll()
        expect_equal(len(flow.api.polls_since()), polls, "polls after Stop Bridge")
        outcome, status = page.invoke("bridge_status")
        expect_equal((outcome, status["running"]), ("ok", False), "status after Stop Bridge")
    finally:
        flow.api.release_polls()
    assert "CONNECTED LOCALLY" not in ui.text(page)
    ui.screenshot(page, "local-bridge-stopped")


def check_start_from_the_row_reconnects_with_the_minted_token(flow):
    page, tunnel = flow.bridge, flow.tunnel
    token = flow.api.connector_tokens[tunnel["id"]]
    field = f"input[aria-label='Connector token for {tunnel['label']}']"
    expect_equal(page.evaluate(f"document.querySelector({field!r}).value"), token, "the row's token")
    polls_before = len(flow.api.polls_since())
    ui.click(page, "button.ov-btn-primary", "Start")
    ui.wait_text(page, f"Local Bridge: Connected ({tunnel['id']})")
    wait_until(lambda: flow.api.polls_since(polls_before), 10, message="a poll after Start")
    expect_equal(flow.api.polls_since(polls_before)[0], (tunnel["id"], "Bearer " + token), "poll credentials")
    ui.click(page, "button.ov-btn-danger", "Stop Bridge")
    ui.wait_text(page, "Local Bridge: Stopped")


def check_revoke_asks_first_and_removes_the_tunnel(flow):
    page, tunnel = flow.bridge, flow.tunnel
    revoke = f"button[aria-label='Revoke bridge {tunnel['label']}']"
    ui.click(page, revoke)
    ui.wait_text(page, f'Disconnect local tunnel "{tunnel["label"]}"?')
    ui.click(page, ".ov-modal button", "Cancel")
    wait_until(lambda: not page.evaluate("!!document.querySelector('.ov-modal')"), 10, message="dialog closed")
    expect_equal([t["id"] for t in flow.api.tunnels], [tunnel["id"]], "tunnels after declining")
    ui.click(page, revoke)
    ui.click(page, ".ov-modal button.ov-btn-danger", "Revoke tunnel")
    ui.wait_text(page, "No bridge tunnels configured yet.")
    deletes = [r for r in flow.program.service.requests if r.method == "DELETE" and r.route == "/api/bridge"]
    expect_equal([r.query for r in deletes], [f"tunnelId={tunnel['id']}"], "revoke requests")
    expect_equal(flow.api.tunnels, [], "tunnels on the service")


def main(executable):
    program = Program(executable, hold_start_page=True)
    api = ServiceApi(program.service, refresh_tokens=[FIRST_REFRESH])
    expired = int((time.time() - 3600) * 1000)
    keyring.store_session(session_record(STALE_ACCESS, FIRST_REFRESH, expired))
    with LocalService() as local, program:
        failed = run_checks(globals(), Flow(program, api, local))
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
