"""A console window gains nothing by going elsewhere. Whatever starts the load (a script or the console's redirect),
"main" never shows the program's own pages or the engine's internal ones: the load is refused and the page stays
as it was, runtime and all. about:blank, which the engine loads without asking, is sent back: each console window
("main", MOXEN, a detached one) returns to the console page it showed. A loopback web page there gets no grant, and
the program's own page in a detached window it opened stays confined to its group. Links of schemes the engine does
not load reach no desktop handler; reveal from a console page shows only what lies in the download folder; a service
worker the console registers is gone at the next start.

The desktop's handler is observed through an `xdg-open` of the test's own, first on the program's PATH: every URL
the program hands to the desktop is written to a file."""

import glob
import html
import http.server
import json
import os
import stat
import sys
import threading
import urllib.parse

from orvane_e2e import ui
from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.calls import ok
from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.standin import Response
from orvane_e2e.testing import expect_equal, wait_until

RECORDER = "/tmp/navigation-recorder"
OPENED = os.path.join(RECORDER, "opened")
OWN_PAGE = "orvane-app://orvane.localhost/index.html#/bridge"
QT_RESOURCE = "qrc:/qtwebchannel/qwebchannel.js"
NOT_REVEALED = ("error", "the items could not be revealed")


def make_recorder():
    os.makedirs(RECORDER, exist_ok=True)
    path = os.path.join(RECORDER, "xdg-open")
    with open(path, "w") as script:
        script.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> {OPENED}\n')
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def opened():
    try:
        with open(OPENED) as lines:
            return lines.read().splitlines()
    except FileNotFoundError:
        return []


def acl(command):
    return ("error", f"Command {command} not allowed by ACL")


class Loopback:
    """A plain local web server, as a development tool on the user's machine would run one."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = b"<!doctype html><title>Loopback page</title><p>a local web tool</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


SERVICE_WORKER = b"""
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
    if (new URL(event.request.url).pathname.startsWith('/orvane/')) {
        event.respondWith(new Response('<!doctype html><title>Served by the worker</title><p>worker</p>',
                                       {headers: {'Content-Type': 'text/html'}}));
    }
});
"""


def redirect(request):
    target = urllib.parse.parse_qs(request.query).get("to", [""])[0]
    return Response(302, b"", headers={"Location": target})


def redirect_to(url):
    return f"{CONSOLE_ORIGIN}/nav/redirect?to={urllib.parse.quote(url, safe='')}"


def refusals(program, label):
    return [line for line in program.app.output().splitlines() if f"window {label}: refused to show " in line]


def titles(program):
    return {label: ok(program.local, "plugin:window|title", {"label": label}) for label in ("main", "splash")}


def go(page, url):
    page.evaluate(f"location.href = {json.dumps(url)}; true")


def arrive(page, url, lands=None):
    """Sends the page to `url` and waits until its new document at `lands` (`url` itself unless redirected) has the
    runtime."""
    lands = lands or url
    go(page, url)
    wait_until(lambda: page.evaluate("location.href") == lands, message=f"the page at {lands}")
    page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__ && !window.__navigationMark")


def check_setup(program):
    program.service.route("GET", "/nav/redirect", redirect)
    program.service.route("GET", "/sw.js", lambda request: Response(200, SERVICE_WORKER, "text/javascript"))
    program.loopback = Loopback()
    program.local = program.keep_splash()
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    program.console = program.main_page()
    program.console.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")


def check_a_console_window_refuses_pages_of_the_program_and_the_engine(program):
    console = program.console
    cases = [
        ("script", OWN_PAGE, OWN_PAGE),
        ("script", QT_RESOURCE, QT_RESOURCE),
        ("redirect", redirect_to(OWN_PAGE), OWN_PAGE),
        ("redirect", redirect_to(QT_RESOURCE), QT_RESOURCE),
    ]
    for how, url, refused in cases:
        what = f"{how} to {refused}"
        before = (console.evaluate("location.href"), titles(program))
        console.evaluate("window.__navigationMark = 1; true")
        count = len(refusals(program, "main"))
        go(console, url)
        wait_until(lambda: len(refusals(program, "main")) > count, message=f"the refusal of the {what}")
        assert refusals(program, "main")[-1].endswith(refused.split("#")[0]), refusals(program, "main")[-1]
        # The same document, still with its runtime and its grants; nothing elsewhere changed.
        expect_equal(console.evaluate("window.__navigationMark"), 1, f"{what}: the page stayed")
        expect_equal((console.evaluate("location.href"), titles(program)), before, f"{what}: nothing changed")
        expect_equal(ok(console, "plugin:window|title"), before[1]["main"], f"{what}: the runtime answers")
        expect_equal(console.invoke("bridge_status"), acl("bridge_status"), f"{what}: still no application command")
    # A later document of the window has the runtime too.
    console.evaluate("location.reload(); true")
    console.wait_for("document.readyState === 'complete' && !!window.__ORVANE__ && !window.__navigationMark")
    assert ok(console, "plugin:window|title")


FLOATING_PATH = "/orvane/workspace?app=desktop&voice=1&compact=1&floatingBar=1"
# A link at the top left corner, inside the viewport of a window never shown (as "main" here, which has a tiny one).
CORNER = "position:fixed;left:0;top:0;width:20px;height:10px;border:0;margin:0;z-index:9"
BLANK_LINK = '<a id="blank" href="about:blank" {target} style="display:block;' + CORNER + '">b</a>'
# Each way a page can send its window's top to about:blank: a script of the page, or an element it adds (and
# clicks, as a user would, where the way is a click).
BLANK_WAYS = [
    ("script", "location.href = 'about:blank'"),
    ("assign", "location.assign('about:blank')"),
    ("replace", "location.replace('about:blank')"),
    ("open with _self", "window.open('about:blank', '_self')"),
    ("click", "document.body.insertAdjacentHTML('beforeend', " + json.dumps(BLANK_LINK.format(target="")) + ")"),
    ("_top click in a frame", "document.body.insertAdjacentHTML('beforeend', '<iframe id=\"frame\" style=\""
     + CORNER + "\" srcdoc=\"' + " + json.dumps(html.escape(BLANK_LINK.format(target='target="_top"')))
     + " + '\"></iframe>')"),
    ("form", "document.body.insertAdjacentHTML('beforeend', '<form id=\"f\" action=\"about:blank\">"
     "<input name=\"q\" value=\"1\"></form>'); document.getElementById('f').submit()"),
    ("meta refresh", "document.head.insertAdjacentHTML('beforeend', "
     "'<meta http-equiv=\"refresh\" content=\"0;url=about:blank\">')"),
    ("a frame's top navigation", "document.body.insertAdjacentHTML('beforeend', "
     "'<iframe srcdoc=\"<script>top.location.href = &quot;about:blank&quot;</script>\"></iframe>')"),
]


def click_blank_link(page):
    """Clicks the link the way added, in the page or in its frame, with the mouse."""
    x, y = wait_until(lambda: page.evaluate("""(() => {
        const frame = document.getElementById('frame');
        const doc = frame ? frame.contentDocument : document;
        const link = doc && doc.readyState === 'complete' && doc.getElementById('blank');
        if (!link) return null;
        const at = link.getBoundingClientRect(), off = frame ? frame.getBoundingClientRect() : {left: 0, top: 0};
        return [off.left + at.left + at.width / 2, off.top + at.top + at.height / 2];
    })()"""), message="the link to about:blank")
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def check_about_blank_is_refused_at_the_top_of_console_windows(program):
    """The engine loads about:blank at the top without asking the program, so it cannot be refused before it comes
    up: once it has, the window goes back to the console page it showed, with a new document and its runtime."""
    expect_equal(program.local.invoke("toggle_moxen_floating_window"), ("ok", None), "MOXEN window")
    expect_equal(program.local.invoke("open_detached_window", {"label": "blank", "title": "Detached Blank",
                                                               "hashRoute": "/orvane/blank"}), ("ok", None), "detached")
    windows = [
        ("main", program.console, program.console.evaluate("location.href")),
        ("moxen-floating", program.app._ready(lambda t: t.get("url") == CONSOLE_ORIGIN + FLOATING_PATH, 30, "MOXEN"),
         CONSOLE_ORIGIN + FLOATING_PATH),
        ("detached-blank", program.app._ready(lambda t: t.get("url", "").endswith("/orvane/blank?app=desktop"), 30,
                                              "detached console page"), CONSOLE_ORIGIN + "/orvane/blank?app=desktop"),
    ]
    for label, page, home in windows:
        for how, script in BLANK_WAYS:
            what = f"{label}: {how}"
            refused = len(refusals(program, label))
            page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
            page.evaluate(f"window.__navigationMark = 1; {script}; true")
            if "click" in how:
                click_blank_link(page)
            wait_until(lambda: len(refusals(program, label)) > refused, message=f"the refusal of {what}")
            assert refusals(program, label)[-1].endswith("refused to show about:blank"), refusals(program, label)[-1]
            page.wait_for(f"location.href === {json.dumps(home)} && document.readyState === 'complete' && "
                          "!!window.__ORVANE__ && !window.__navigationMark", 30)
            assert ok(page, "plugin:window|title"), f"{what}: the runtime of the page back"
            expect_equal(len(refusals(program, label)), refused + 1, f"{what}: refusals")


def check_a_loopback_page_in_a_console_window_gets_nothing(program):
    console, port = program.console, program.loopback.port
    home = console.evaluate("location.href")
    before = titles(program)
    for how in ("script", "redirect"):
        for host in ("localhost", "orvane.localhost"):
            page_url = f"http://{host}:{port}/x.html"
            what = f"{how} to {page_url}"
            console.evaluate("window.__navigationMark = 1; true")
            arrive(console, page_url if how == "script" else redirect_to(page_url), page_url)
            for command, args in [
                ("plugin:window|set_title", {"label": "splash", "value": "retitled from loopback"}),
                ("plugin:window|set_title", {"value": "retitled from loopback"}),
                ("plugin:event|emit", {"event": "orvane://deep-link", "payload": ["orvane://auth/callback?code=X"]}),
                ("plugin:image|from_path", {"path": "/etc/hostname"}),
                ("plugin:opener|reveal_item_in_dir", {"path": "/etc/hostname"}),
                ("open_detached_window", {"label": "loop", "title": "Loop", "hashRoute": "/orvane/home"}),
                ("toggle_spotlight_window", {}),
            ]:
                expect_equal(console.invoke(command, args), acl(command), f"{what}: {command}")
            expect_equal(titles(program), before, f"{what}: no window retitled")
            arrive(console, home)
            expect_equal(ok(console, "plugin:window|title"), before["main"], f"back from {what}: the runtime answers")


def check_the_programs_own_page_in_a_detached_window_stays_confined(program):
    known = {t["id"] for t in program.app.devtools.targets()}
    expect_equal(program.local.invoke("open_detached_window",
                                      {"label": "nav", "title": "Detached Own", "hashRoute": "#/bridge"}),
                 ("ok", None), "open")
    detached = program.app.devtools.page(
        lambda t: t["id"] not in known and t.get("url", "") == OWN_PAGE, 30, "the detached own page")
    detached.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    before = titles(program)
    expect_equal(detached.invoke("plugin:window|set_title", {"label": "splash", "value": "x"}),
                 ("error", "window `splash` is not in this page's window group"), "a window of the other group")
    expect_equal(detached.invoke("plugin:event|emit", {"event": "bridge://status", "payload": None}),
                 ("error", "the event `bridge://status` is emitted by the program only"), "a program event")
    expect_equal(detached.invoke("bridge_status"), acl("bridge_status"), "an application command")
    expect_equal(titles(program), before, "no window retitled")

    # It moves within itself (a route, a reload), but not to the engine's pages.
    detached.evaluate("location.hash = '#/spotlight'; true")
    detached.wait_for("location.hash === '#/spotlight'")
    detached.evaluate("window.__navigationMark = 1; true")
    count = len(refusals(program, "detached-nav"))
    go(detached, QT_RESOURCE)
    wait_until(lambda: len(refusals(program, "detached-nav")) > count, message="the refusal in the detached window")
    expect_equal(detached.evaluate("window.__navigationMark"), 1, "the detached page stayed")
    detached.evaluate("location.reload(); true")
    detached.wait_for("document.readyState === 'complete' && !!window.__ORVANE__ && !window.__navigationMark")
    expect_equal(detached.evaluate("location.href"), OWN_PAGE.replace("/bridge", "/spotlight"), "reloaded in place")
    assert ok(detached, "plugin:app|version")


LINKS = [("ssh", "ssh://host.test/x"), ("smb", "smb://host.test/share"),
         ("deep", "orvane://auth/callback?code=CHOSEN-BY-CONSOLE"), ("mail", "mailto:someone@example.test")]


def check_links_of_other_schemes_reach_no_desktop_handler(program):
    console = program.console
    console.evaluate("(() => { document.body.insertAdjacentHTML('beforeend', " + json.dumps(
        "".join(f'<p><a id="link-{name}" href="{href}">{name} link</a></p>' for name, href in LINKS)) + "); "
        "window.__navigationMark = 1; return true; })()")
    seen = len(opened())
    for name, _ in LINKS[:-1]:
        ui.click(console, f"#link-{name}")
    # The mail link comes the same way, through the link opener: once it is at the desktop, the clicks before it
    # have done all they would.
    ui.click(console, "#link-mail")
    wait_until(lambda: len(opened()) > seen, message="the mail link at the desktop's handler")
    expect_equal(opened()[seen:], ["mailto:someone@example.test"], "URLs handed to the desktop")
    expect_equal(console.evaluate("window.__navigationMark"), 1, "the console page stayed")


def check_reveal_from_a_console_page_only_inside_the_download_folder(program):
    home = os.environ["HOME"]
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads, exist_ok=True)
    present = os.path.join(home, "present.txt")
    report = os.path.join(downloads, "report.txt")
    link = os.path.join(downloads, "link.txt")
    for path in (present, report):
        with open(path, "w") as out:
            out.write("x")
    if not os.path.lexists(link):
        os.symlink(present, link)
    seen = len(opened())
    for paths in ([present], ["/etc/passwd"], [os.path.join(home, "no-such.txt")],
                  [os.path.join(downloads, "..", "present.txt")], [link], [os.path.join(downloads, "no-such.txt")],
                  [report, present]):
        expect_equal(program.console.invoke("plugin:opener|reveal_item_in_dir", {"paths": paths}), NOT_REVEALED,
                     f"console: {paths}")
    # A reveal that goes through comes the same way: once it is at the desktop, the refused ones have done all.
    ok(program.console, "plugin:opener|reveal_item_in_dir", {"paths": [report]})
    wait_until(lambda: len(opened()) > seen, message="the download folder at the desktop's handler")
    expect_equal(opened()[seen:], ["file://" + downloads], "what the desktop was asked to show")
    # The program's own page outside the console group keeps its reach.
    expect_equal(program.local.invoke("plugin:opener|reveal_item_in_dir", {"paths": [present, "/no/such"]}),
                 ("error", "path does not exist: /no/such"), "local page")


def check_a_service_worker_does_not_outlive_the_program(program):
    console = program.console
    arrive(console, f"{CONSOLE_ORIGIN}/orvane/worker-home")
    console.evaluate("navigator.serviceWorker.register('/sw.js', {scope: '/'})"
                     ".then(() => navigator.serviceWorker.ready).then(() => true)")
    console.wait_for("!!navigator.serviceWorker.controller")
    # Within the run the worker answers the console's requests in place of the service.
    body = console.evaluate("fetch('/orvane/worker-probe').then(r => r.text())")
    assert "Served by the worker" in body, body
    assert "/orvane/worker-probe" not in program.service.paths(), "the probe reached the service"
    stores = glob.glob(os.path.join(os.environ["XDG_DATA_HOME"], "*", "QtWebEngine", "*", "Service Worker"))
    assert stores, "the worker was kept somewhere else than the profile's storage"

    starts = len(program.service.paths())
    program.local.evaluate("setTimeout(() => window.__ORVANE__.invoke('relaunch_app'), 200); true")
    expect_equal(program.app.wait_exit(60), 0, "exit code of the old copy")
    # The next copy's start page reaches the service, and no worker is registered for it.
    program.service.wait_for_path(START_PATH, 60, after=starts)
    program.app.main_id = None
    main = program.app.main()
    main.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    assert "Served by the worker" not in main.evaluate("document.title"), main.evaluate("document.title")
    expect_equal(main.evaluate("navigator.serviceWorker.getRegistrations().then(r => r.length)"), 0,
                 "registrations after the restart")


if __name__ == "__main__":
    make_recorder()
    sys.exit(run_program_checks(globals(), hold_start_page=True,
                                env={"PATH": RECORDER + ":" + os.environ.get("PATH", "/usr/bin:/bin")}))
