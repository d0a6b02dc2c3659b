"""What a run killed half-way leaves behind, and what the next start clears: a page's download and an update's
package cut short by SIGKILL, and a link the user planted where the web engine keeps a profile's service workers.

The program is a copy with a release key made at test time (as in test_updater_flow.py), so that an update is
offered and its package download starts. The first run is killed while both downloads are held half-way; before the
second run starts, each profile's "Service Worker" folder becomes a link to a folder of the user's.

Usage: test_leftovers.py <orvane-desktop> <Base64 of the configured public-key file>
"""

import glob
import os
import shutil
import signal
import sys
import threading

from orvane_e2e.app import App
from orvane_e2e.service_api import ServiceApi
from orvane_e2e.standin import Response, StandInService, console_page
from orvane_e2e.testing import expect_equal, run_checks, wait_until
from test_updater_flow import SERVICE, Release, manifest

HOME = os.environ.get("HOME", "/tmp")
DOWNLOADS = os.path.join(HOME, "Downloads")
USERS_FOLDER = os.path.join(HOME, "kept")
USERS_FILES = {"notes.txt": b"notes", ".hidden": b"hidden", os.path.join("sub", "deep.txt"): b"deep"}
REPORT = b"%PDF-1.7 " + os.urandom(1 << 20)


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def users_folder_intact():
    for name, data in USERS_FILES.items():
        with open(os.path.join(USERS_FOLDER, name), "rb") as kept:
            if kept.read() != data:
                return False
    return sorted(os.listdir(USERS_FOLDER)) == sorted({".hidden", "notes.txt", "sub"})


class Fixture:
    def __init__(self, release, service, api):
        self.release, self.service, self.api = release, service, api
        self.start_page = threading.Event()  # answers "main"'s start page while set
        self.report_held = threading.Event()  # cleared: the report stops half-way
        self.package_held = threading.Event()
        service.route("GET", "/orvane/workspace", self._start_page)
        service.route("GET", "/orvane/files/report", self._report)

    def _start_page(self, request):
        self.start_page.wait(120)
        return console_page(request)

    def _report(self, request):
        return Response(200, REPORT, "application/pdf", {"Content-Disposition": 'attachment; filename="report.pdf"'},
                        pause_at=None if self.report_held.is_set() else 64 << 10, resume=self.report_held)

    def app(self, log_name):
        return App(self.release.launcher, log_name=log_name)


def start_download(page):
    page.evaluate("(() => { const a = document.createElement('a'); a.href = '/orvane/files/report';"
                  " document.body.append(a); a.click(); a.remove(); return true; })()")


def staged(release):
    return [name for name in listing(release.folder) if name != "orvane-desktop"]


def check_a_killed_run_leaves_only_hidden_files(fx):
    release, api = fx.release, fx.api
    path = api.publish_package("orvane-1.12.0-held", b"\x7fELF" + bytes(256 << 10))
    package = fx.service.routes[("GET", path)]

    def held_package(request):
        fx.package_held.wait(120)
        return package(request)

    fx.service.route("GET", path, held_package)
    api.manifest = manifest(SERVICE + path, release.sign(b"\x7fELF" + bytes(256 << 10), name="held"))
    with fx.app("killed") as app:
        # The splash window turned into a local page of its own, so that it stays while "main" loads.
        local = app.splash()
        local.evaluate("location.hash = '#/bridge'; true")
        local.wait_for("location.hash === '#/bridge' && !!window.__ORVANE__")
        fx.start_page.set()
        start_download(app.main())
        wait_until(lambda: any(name.endswith(".download") and os.path.getsize(os.path.join(DOWNLOADS, name)) > 0
                               for name in listing(DOWNLOADS)), 60, message="the download's first bytes on disk")
        outcome, update = local.invoke("plugin:updater|check")
        expect_equal(outcome, "ok", f"check ({update!r})")
        local.evaluate("window.__ORVANE__.invoke('plugin:updater|download', {rid: %d, onEvent: () => {}}); true"
                       % update["rid"])
        wait_until(lambda: staged(release), 60, message="the update's staging file")
        fx.service.wait_for_path(path, 60)
        app.process.send_signal(signal.SIGKILL)
        expect_equal(app.wait_exit(30), -signal.SIGKILL, "end of the killed run")
    left = listing(DOWNLOADS)
    assert left and all(name.startswith(".orvane-download-") for name in left), f"in the download folder: {left}"
    expect_equal(len(staged(release)), 1, "staging files")


def check_the_next_start_clears_them_and_follows_no_link(fx):
    os.makedirs(os.path.join(USERS_FOLDER, "sub"))
    for name, data in USERS_FILES.items():
        with open(os.path.join(USERS_FOLDER, name), "wb") as out:
            out.write(data)
    profiles = glob.glob(os.path.join(os.environ["XDG_DATA_HOME"], "*", "QtWebEngine", "*"))
    expect_equal(len(profiles), 2, f"profiles ({profiles})")
    for profile in profiles:
        workers = os.path.join(profile, "Service Worker")
        if os.path.lexists(workers):
            shutil.rmtree(workers)
        os.symlink(USERS_FOLDER, workers)
    fx.report_held.set()
    fx.package_held.set()
    with fx.app("next") as app:
        main = app.main()
        wait_until(lambda: not listing(DOWNLOADS), 30, message=f"an empty download folder ({listing(DOWNLOADS)})")
        expect_equal(staged(fx.release), [], "staging files")
        assert users_folder_intact(), f"the user's folder changed: {sorted(os.listdir(USERS_FOLDER))}"
        for profile in profiles:
            assert not os.path.islink(os.path.join(profile, "Service Worker")), f"the link stayed in {profile}"
        # The same download again: under its own name, which nothing of the killed run holds.
        start_download(main)
        wait_until(lambda: listing(DOWNLOADS) == ["report.pdf"], 60,
                   message=f"report.pdf alone ({listing(DOWNLOADS)})")
        with open(os.path.join(DOWNLOADS, "report.pdf"), "rb") as saved:
            assert saved.read() == REPORT, "the saved report differs"


def main(built, configured_key):
    release = Release(built, configured_key)
    service = StandInService()
    fx = Fixture(release, service, ServiceApi(service))
    with service:
        try:
            return run_checks(globals(), fx)
        finally:
            for gate in (fx.start_page, fx.report_held, fx.package_held):
                gate.set()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
