"""The updater through the real program: the release manifest and packages come from the stand-in service over TLS,
signed at test time with the minisign tool.

The program under test is a copy, in the sandbox's private /tmp, of the install layout as built: the public
executable bin/orvane-desktop and the program it starts, libexec/orvane-desktop/orvane-desktop, which carries a release
key made now in place of the configured one (the same bytes a build configured with -DORVANE_UPDATER_PUBKEY=<that key>
embeds; the key's secret half exists only inside the sandbox). The user starts the public executable; an update
replaces the program, which is what runs, and nothing else.

A valid update replaces the program and it relaunches, through the public executable, as the new version with the
same arguments.

Usage: test_updater_flow.py <orvane-desktop> <Base64 of the configured public-key file>
"""

import base64
import contextlib
import os
import shutil
import subprocess
import sys
import threading
from types import SimpleNamespace

from orvane_e2e import ui, x11
from orvane_e2e.app import App, is_splash
from orvane_e2e.page_back import back, end_renderer_of
from orvane_e2e.service_api import ServiceApi
from orvane_e2e.standin import StandInService, console_page
from orvane_e2e.testing import expect_equal, run_checks, wait_until

WORK = "/tmp/updater-flow"
SERVICE = "https://" + os.environ.get("ORVANE_SERVICE_HOST", "api.orvane.test")
NEW_VERSION = "1.12.0"
MARKER = os.path.join(WORK, "relaunched")
# The new release stands for the program: started by the relaunch, it writes down its arguments.
NEW_PROGRAM = ("#!/bin/sh\nprintf '%s\\n' 'Orvane 1.12.0' \"$@\" >" + MARKER + "\n").encode()


def minisign(*args):
    subprocess.run(["minisign", *args], check=True, capture_output=True, timeout=30)


class Release:
    """Keys, the program under test, and signed packages, all under WORK."""

    def __init__(self, built, configured_key):
        os.makedirs(WORK, exist_ok=True)
        self.keys = {}
        configured = configured_key.encode()
        for name in ("release", "other"):
            pub, sec = os.path.join(WORK, name + ".pub"), os.path.join(WORK, name + ".key")
            # The key file's comment names the key id without leading zeros, so one key in sixteen makes a shorter
            # file; the release key must have the configured one's length to take its place in the program.
            for _ in range(64):
                minisign("-G", "-f", "-W", "-p", pub, "-s", sec)
                with open(pub, "rb") as made:
                    if name != "release" or len(base64.b64encode(made.read())) == len(configured):
                        break
            self.keys[name] = (pub, sec)
        self.launcher = os.path.join(WORK, "bin", "orvane-desktop")
        os.makedirs(os.path.dirname(self.launcher))
        shutil.copy2(built, self.launcher)
        with open(self.launcher, "rb") as copy:
            self.launcher_image = copy.read()
        self.folder = os.path.join(WORK, "libexec", "orvane-desktop")
        os.makedirs(self.folder)
        self.executable = os.path.join(self.folder, "orvane-desktop")
        program = os.path.join(os.path.dirname(built), "..", "libexec", "orvane-desktop", "orvane-desktop")
        with open(program, "rb") as source:
            image = source.read()
        with open(self.keys["release"][0], "rb") as pub:
            release_key = base64.b64encode(pub.read())
        if len(release_key) != len(configured) or image.count(configured) == 0:
            raise AssertionError("the configured key is not embedded as expected; cannot make the test build")
        with open(self.executable, "wb") as out:
            out.write(image.replace(configured, release_key))
        shutil.copymode(program, self.executable)
        with open(self.executable, "rb") as copy:
            self.original = copy.read()

    def sign(self, data, key="release", name="package"):
        path = os.path.join(WORK, name)
        with open(path, "wb") as out:
            out.write(data)
        minisign("-S", "-s", self.keys[key][1], "-m", path)
        with open(path + ".minisig") as signature:
            return signature.read()

    def untouched(self):
        with open(self.executable, "rb") as current:
            same = current.read() == self.original
        return same and sorted(os.listdir(self.folder)) == ["orvane-desktop"] and self.launcher_untouched()

    def launcher_untouched(self):
        with open(self.launcher, "rb") as current:
            return current.read() == self.launcher_image and os.listdir(os.path.dirname(self.launcher)) == [
                "orvane-desktop"]


def manifest(url, signature, version=NEW_VERSION):
    record = {"version": version, "url": url, "notes": "Flow release", "pub_date": "2026-12-01T10:00:00Z"}
    if signature is not None:
        record["signature"] = signature
    return record


def refused_install(page):
    """Checks for the update and installs it from the page, expecting a refusal: returns (error text, progress
    messages), or None when no update is offered."""
    outcome, update = page.invoke("plugin:updater|check")
    expect_equal(outcome, "ok", f"check ({update!r})")
    if update is None:
        return None
    expect_equal((update["currentVersion"], update["version"], update["body"]), ("1.11.0", NEW_VERSION, "Flow release"),
                 "offered update")
    result = page.evaluate(
        "(async () => { const events = []; try {"
        f" const v = await window.__ORVANE__.invoke('plugin:updater|download_and_install', {{rid: {update['rid']},"
        " onEvent: m => events.push(m)}); return {ok: true, v, events}; }"
        " catch (e) { return {ok: false, v: e, events}; } })()", timeout=90)
    assert not result["ok"], f"the install was not refused ({result['v']!r})"
    return result["v"], result["events"]


class Fixture:
    def __init__(self, release, service, api):
        self.release, self.service, self.api = release, service, api

    def app(self, args=(), log_name="app"):
        return App(self.release.launcher, args, log_name=log_name)


def check_refusals_leave_the_program_in_place(fx):
    with fx.app(log_name="refusals") as app:
        page = app.splash()
        page.evaluate("location.hash = '#/bridge'; true")
        page.wait_for("location.hash === '#/bridge' && !!window.__ORVANE__")
        refusals(fx, page)


def refusals(fx, page):
    release, api, service = fx.release, fx.api, fx.service
    package = b"\x7fELF not really a program " * 4096
    good = release.sign(package)
    url = SERVICE + api.publish_package("orvane-1.12.0", package)
    tampered_url = SERVICE + api.publish_package("orvane-1.12.0-tampered", package[:-1] + b"!")
    lines = good.splitlines(keepends=True)
    altered_comment = "".join(lines[:2] + ["trusted comment: timestamp:1 file:evil\n"] + lines[3:])
    # (case, manifest, error, whether the package is fetched before the refusal: None when either is sound)
    cases = [
        ("another key", manifest(url, release.sign(package, key="other", name="other")),
         "The update was signed with a key this program does not trust.", None),
        ("a signature of other bytes", manifest(url, release.sign(b"other bytes", name="other-bytes")),
         "The downloaded update does not match its signature.", None),
        ("a tampered package", manifest(tampered_url, good), "The downloaded update does not match its signature.",
         True),
        ("an altered trusted comment", manifest(url, altered_comment),
         "The update's signature comment has been altered.", None),
        ("no signature", manifest(url, None), "The update is not signed, so it was refused.", False),
        ("an empty signature", manifest(url, ""), "The update is not signed, so it was refused.", False),
    ]
    for name, offered, expected, downloads in cases:
        api.manifest = offered
        seen = len(service.requests)
        error, events = refused_install(page)
        # A refusal may add what it means for the user; it starts with the reason.
        assert isinstance(error, str) and error.startswith(expected), f"{name}: {error!r}"
        assert release.untouched(), f"{name}: the program or its folder changed: {os.listdir(release.folder)}"
        fetched = [r.path for r in service.requests[seen:] if r.route.startswith("/releases/")]
        if downloads is not None:
            expect_equal(bool(fetched), downloads, f"{name}: package fetched")
        if name == "a tampered package":
            expect_equal(events[0], {"event": "Started", "data": {"contentLength": len(package)}}, "start report")
            expect_equal(sum(e["data"]["chunkLength"] for e in events if e["event"] == "Progress"), len(package),
                         "progress total")
            expect_equal(events[-1], {"event": "Finished"}, "end report")

    for version in ("1.10.9", "1.11.0", "1.11.0-rc.1"):
        api.manifest = manifest(url, good, version=version)
        expect_equal(refused_install(page), None, f"an offer of {version}")
    # A package that could only come over plain http is not offered at all: installing it would always fail.
    api.manifest = manifest(url.replace("https://", "http://"), good)
    expect_equal(refused_install(page), None, "an offer over http")
    assert release.untouched()


@contextlib.contextmanager
def release_on_exit(gate):
    """A held answer is released when the check ends, whether it passed or not."""
    try:
        yield
    finally:
        gate.set()


def check_banner_shows_a_refused_install_and_continues(fx):
    release, api, service = fx.release, fx.api, fx.service
    package = b"tampered release " * 1000
    gate = threading.Event()
    path = api.publish_package("orvane-1.12.0-slow", package + b"?")
    held = service.routes[("GET", path)]

    def slow(request):
        gate.wait()
        return held(request)

    service.route("GET", path, slow)
    api.manifest = manifest(SERVICE + path, release.sign(package, name="slow"))
    with fx.app(log_name="banner") as app, release_on_exit(gate):
        splash = app.splash()
        ui.wait_text(splash, f"Update v{NEW_VERSION} ready")
        # The page's 7,000 ms deadline starts when it mounts, which is before the banner shows (on a busy machine
        # well after the document's time origin).
        banner_at = splash.evaluate("performance.now()")
        ui.click(splash, "button", "Install & Restart")
        ui.wait_text(splash, f"Installing v{NEW_VERSION} (0%)")
        # The deadline passes while the install runs: the splash stays.
        wait_until(lambda: splash.evaluate("performance.now()") > banner_at + 7500, 20, message="the deadline")
        gate.set()
        # The banner gives the updater's own reason.
        shown = ui.wait_text(splash, "The downloaded update does not match its signature.", 30)
        assert "Retry Update" in shown and "Continue" in shown, shown
        assert release.untouched()
        ui.screenshot(splash, "splash-update-refused")
        ui.click(splash, "button", "Continue")
        app.devtools.wait_gone(is_splash, 20)
        x11.wait_visible_count("^Orvane$", 1)
        assert release.untouched()


def check_valid_update_replaces_the_program(fx):
    release, api = fx.release, fx.api
    path = api.publish_package("orvane-1.12.0-linux-x86_64", NEW_PROGRAM)
    api.manifest = manifest(SERVICE + path, release.sign(NEW_PROGRAM, name="new"))
    with fx.app(args=["--from-flow"], log_name="install") as app:
        splash = app.splash()
        ui.wait_text(splash, f"Update v{NEW_VERSION} ready")
        ui.screenshot(splash, "splash-update-banner")
        ui.click(splash, "button", "Install & Restart")
        # The page asks for the relaunch once the install has returned; the old version ends with code 0 and the
        # new one starts with the same arguments.
        expect_equal(app.wait_exit(60), 0, "exit code of the old version")
    wait_until(lambda: os.path.exists(MARKER), 30, message="the new version to start")
    with open(MARKER) as marker:
        expect_equal(marker.read().splitlines(), ["Orvane 1.12.0", "--from-flow"], "the relaunched program")
    with open(release.executable, "rb") as installed:
        expect_equal(installed.read(), NEW_PROGRAM, "installed program")
    assert os.access(release.executable, os.X_OK), "the new program is not executable"
    expect_equal(sorted(os.listdir(release.folder)), ["orvane-desktop"], "files beside the program")
    assert release.launcher_untouched(), "the public executable changed"


def end_renderer(app, splash):
    """The page's renderer ends; the page comes back in the same window and shows the install under way."""
    end_renderer_of(splash)
    page = back(SimpleNamespace(app=app), is_splash, 60)
    shown = ui.wait_text(page, f"Installing v{NEW_VERSION} (0%)")
    assert "Install & Restart" not in shown and "Update installation failed." not in shown, shown


def close_window(app, splash):
    """The splash window closes, and no page is left to wait for the install."""
    # From a timer: the window takes the page down, and with it this DevTools call's answer.
    splash.evaluate("setTimeout(() => window.__ORVANE__.invoke('plugin:window|close'), 100); true")
    app.devtools.wait_gone(is_splash, 20)


def check_an_install_outlives_its_splash_page(fx):
    """The splash page goes while the update downloads: the program carries the install on, a page that comes back
    shows it and offers no second one, the package is fetched once, and the program still relaunches, also when no
    page is left to ask for that."""
    release, api, service = fx.release, fx.api, fx.service
    for case, page_goes in (("renderer ends", end_renderer), ("window closes", close_window)):
        with open(release.executable, "wb") as restored:
            restored.write(release.original)
        if os.path.exists(MARKER):
            os.remove(MARKER)
        gate = threading.Event()
        path = api.publish_package(f"orvane-1.12.0-held-{page_goes.__name__}", NEW_PROGRAM)
        held = service.routes[("GET", path)]

        def slow(request, held=held, gate=gate):
            gate.wait()
            return held(request)

        service.route("GET", path, slow)
        api.manifest = manifest(SERVICE + path, release.sign(NEW_PROGRAM, name="held"))
        with fx.app(args=["--" + page_goes.__name__], log_name=page_goes.__name__) as app, release_on_exit(gate):
            splash = app.splash()
            ui.wait_text(splash, f"Update v{NEW_VERSION} ready")
            ui.click(splash, "button", "Install & Restart")
            ui.wait_text(splash, f"Installing v{NEW_VERSION} (0%)")
            wait_until(lambda: service.paths(path), 30, message=f"{case}: the package to be asked for")
            page_goes(app, splash)
            gate.set()
            expect_equal(app.wait_exit(60), 0, f"{case}: exit code of the old version")
        wait_until(lambda: os.path.exists(MARKER), 30, message=f"{case}: the new version to start")
        with open(MARKER) as marker:
            expect_equal(marker.read().splitlines(), ["Orvane 1.12.0", "--" + page_goes.__name__],
                         f"{case}: the relaunched program")
        expect_equal(service.paths(path), [path], f"{case}: requests for the package")
        with open(release.executable, "rb") as installed:
            expect_equal(installed.read(), NEW_PROGRAM, f"{case}: installed program")


def check_a_finished_install_is_answered_without_a_second_one(fx):
    """Once an install has succeeded, a check offers that release as installed and installing it again answers at
    once: the package is fetched once, and the program file is written once."""
    release, api, service = fx.release, fx.api, fx.service
    with open(release.executable, "wb") as restored:
        restored.write(release.original)
    path = api.publish_package("orvane-1.12.0-once", NEW_PROGRAM)
    api.manifest = manifest(SERVICE + path, release.sign(NEW_PROGRAM, name="once"))
    with fx.app(log_name="installed-once") as app:
        page = app.splash()
        page.evaluate("location.hash = '#/bridge'; true")
        page.wait_for("location.hash === '#/bridge' && !!window.__ORVANE__")
        install = ("(rid) => window.__ORVANE__.invoke('plugin:updater|download_and_install', {rid, onEvent: () => {}})"
                   ".then(() => 'ok', e => e)")
        outcome, update = page.invoke("plugin:updater|check")
        expect_equal(update.get("installState"), None, "install state before any install")
        expect_equal(page.evaluate(f"({install})({update['rid']})", timeout=90), "ok", "the install")
        written = os.stat(release.executable).st_ino
        manifests = len(service.paths("/api/releases"))
        outcome, update = page.invoke("plugin:updater|check")
        expect_equal((outcome, update["version"], update.get("installState")), ("ok", NEW_VERSION, "done"),
                     "check after the install")
        expect_equal(page.evaluate(f"({install})({update['rid']})", timeout=90), "ok", "installing it again")
        expect_equal(page.evaluate(f"({install.replace('download_and_install', 'download')})({update['rid']})"),
                     "The update has been installed; it takes effect when the program restarts.",
                     "a download after the install")
        expect_equal(len(service.paths("/api/releases")), manifests, "release checks after the install")
    expect_equal(service.paths(path), [path], "requests for the package")
    expect_equal(os.stat(release.executable).st_ino, written, "the program file after the second install")


def check_download_and_install_as_two_steps(fx):
    """`download` verifies and stages the package without touching the program; `install` swaps it in; a closed
    handle takes its staged package with it. Runs last: it replaces the program under test."""
    release, api = fx.release, fx.api
    with open(release.executable, "wb") as restored:
        restored.write(release.original)
    with fx.app(log_name="two-steps") as app:
        page = app.splash()
        page.evaluate("location.hash = '#/bridge'; true")
        page.wait_for("location.hash === '#/bridge' && !!window.__ORVANE__")
        two_steps(release, api, page)


def two_steps(release, api, page):
    path = api.publish_package("orvane-1.12.0-two-steps", NEW_PROGRAM)
    api.manifest = manifest(SERVICE + path, release.sign(NEW_PROGRAM, name="two-steps"))

    def download():
        outcome, update = page.invoke("plugin:updater|check")
        expect_equal(outcome, "ok", f"check ({update!r})")
        result = page.evaluate(
            "(async () => { const events = []; const v = await window.__ORVANE__.invoke('plugin:updater|download',"
            f" {{rid: {update['rid']}, onEvent: m => events.push(m)}}); return {{v, events}}; }})()", timeout=90)
        expect_equal((result["v"], result["events"][-1]), (None, {"event": "Finished"}), "download")
        assert release.untouched() is False and open(release.executable, "rb").read() == release.original, \
            "a download alone must stage the package and leave the program as it was"
        return update["rid"]

    rid = download()
    expect_equal(page.invoke("plugin:resources|close", {"rid": rid}), ("ok", None), "close the handle")
    assert release.untouched(), f"the staged package stayed: {os.listdir(release.folder)}"
    expect_equal(page.invoke("plugin:updater|install", {"rid": rid}),
                 ("error", "The update is no longer available; check for updates again."), "install after close")

    outcome, update = page.invoke("plugin:updater|check")
    expect_equal(page.invoke("plugin:updater|install", {"rid": update["rid"]}),
                 ("error", "The update has not been downloaded yet; download it first."), "install before download")
    rid = download()
    expect_equal(page.invoke("plugin:updater|install", {"rid": rid}), ("ok", None), "install")
    with open(release.executable, "rb") as installed:
        expect_equal(installed.read(), NEW_PROGRAM, "installed program")
    expect_equal(sorted(os.listdir(release.folder)), ["orvane-desktop"], "files beside the program")


def main(built, configured_key):
    release = Release(built, configured_key)
    service = StandInService()
    api = ServiceApi(service)
    # "main" never finishes loading, so the splash leaves only at its deadline or when told to. The start page is
    # held until the checks end, however long a busy machine makes them take.
    never = threading.Event()
    def start_page(request):
        never.wait()
        return console_page(request)

    service.route("GET", "/orvane/workspace", start_page)
    with service, release_on_exit(never):
        return run_checks(globals(), Fixture(release, service, api))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
