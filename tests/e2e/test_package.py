"""The Debian package as a user gets it: CPack builds it from the build tree; its file list, control fields and icons
are what a desktop needs; the desktop entry, the AppStream metainfo and the package pass their validators; dpkg
installs and removes it without leaving a file; and the extracted program, found through XDG_DATA_DIRS like an
installed one, receives an orvane:// link that xdg-open hands to it through the packaged entry. Its Local Bridge page
calls the service from the origin orvane-app://orvane.localhost, which the stand-in's CORS rules allow.

Usage: test_package.py <build folder>
"""

import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from orvane_e2e import keyring, ui
from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import Program
from orvane_e2e.service_api import ServiceApi, session_record
from orvane_e2e.testing import expect_equal, run_checks

APP_ID = "app.veldaro.orvane.desktop"
ENTRY = f"usr/share/applications/{APP_ID}.desktop"
METAINFO = f"usr/share/metainfo/{APP_ID}.metainfo.xml"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
EXPECTED_FILES = {
    "usr/bin/orvane-desktop": "-rwxr-xr-x",
    "usr/libexec/orvane-desktop/orvane-desktop": "-rwxr-xr-x",
    ENTRY: "-rw-r--r--",
    METAINFO: "-rw-r--r--",
    "usr/share/icons/hicolor/scalable/apps/orvane-desktop.svg": "-rw-r--r--",
    "usr/share/man/man1/orvane-desktop.1.gz": "-rw-r--r--",
    "usr/share/doc/orvane-desktop/copyright": "-rw-r--r--",
    "usr/share/doc/orvane-desktop/changelog.gz": "-rw-r--r--",
    **{f"usr/share/icons/hicolor/{s}x{s}/apps/orvane-desktop.png": "-rw-r--r--" for s in ICON_SIZES},
}
LOCAL_ORIGIN = "orvane-app://orvane.localhost"


def run(args, timeout=300, **options):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **options)


class Package:
    """Builds the package into a temporary folder and extracts it into a root of its own."""

    def __init__(self, build):
        self.work = tempfile.mkdtemp(prefix="orvane-package-")
        began = time.monotonic()
        done = run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", self.work], timeout=600)
        assert done.returncode == 0, f"cpack failed:\n{done.stdout}\n{done.stderr}"
        debs = glob.glob(os.path.join(self.work, "orvane-desktop_*.deb"))
        assert len(debs) == 1, (debs, done.stdout)
        self.deb = debs[0]
        print(f"built {os.path.basename(self.deb)} ({os.path.getsize(self.deb) / 1e6:.1f} MB) in "
              f"{time.monotonic() - began:.1f}s", flush=True)
        self.root = os.path.join(self.work, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, self.root], check=True, timeout=120)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


# The package itself.
def check_package_file_list_modes_and_owners(package):
    listing = run(["dpkg-deb", "-c", package.deb]).stdout.splitlines()
    files, directories = {}, []
    for line in listing:
        mode, owner, _size, _date, _time, name = line.split(None, 5)
        name = name.removeprefix("./").rstrip("/")
        assert owner == "root/root", line
        if mode.startswith("d"):
            directories.append((name, mode))
        else:
            files[name] = mode
    expect_equal(files, EXPECTED_FILES, "files and modes")
    assert all(mode == "drwxr-xr-x" for _, mode in directories), directories
    # Nothing outside /usr: no leftovers of the build tree or install rules of other folders.
    assert all(name == "" or name.startswith("usr") for name, _ in directories), directories


def check_package_control_fields(package):
    expect_equal((package.field("Package"), package.field("Version"), package.field("Architecture")),
                 ("orvane-desktop", "1.11.0", run(["dpkg", "--print-architecture"]).stdout.strip()), "identity")
    depends = package.field("Depends")
    # From dpkg-shlibdeps (versioned) and the two parts loaded at run time.
    for wanted in ("libqt6webenginecore6 (>=", "libsecret-1-0 (>=", "libcurl", "libqt6webenginecore6-bin",
                   "qt6-qpa-plugins"):
        assert wanted in depends, f"{wanted!r} not in Depends: {depends}"
    recommends = package.field("Recommends")
    assert "gnome-keyring | libkf5wallet-bin | keepassxc" in recommends, recommends


def check_package_public_executable_loads_no_toolkit(package):
    # A second start runs only the public executable; what it loads is what every second start waits for.
    dynamic = run(["readelf", "--dynamic", package.path("usr/bin/orvane-desktop")]).stdout
    needed = sorted(line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line)
    assert needed and not [n for n in needed if n.startswith("libQt")], needed


def check_package_icons_are_rendered_at_their_sizes(package):
    for size in ICON_SIZES:
        expect_equal(png_size(package.path(f"usr/share/icons/hicolor/{size}x{size}/apps/orvane-desktop.png")),
                     (size, size), f"{size} px icon")


def check_package_desktop_entry_names_the_handler(package):
    with open(package.path(ENTRY), encoding="utf-8") as entry:
        lines = entry.read().splitlines()
    for wanted in ("Exec=orvane-desktop %u", "Icon=orvane-desktop", "Name=Orvane",
                   "MimeType=x-scheme-handler/orvane;"):
        assert wanted in lines, f"{wanted!r} not in the entry"
    with open(package.path(METAINFO), encoding="utf-8") as metainfo:
        text = metainfo.read()
    for wanted in (f"<id>{APP_ID}</id>", '<release version="1.11.0"', "<mediatype>x-scheme-handler/orvane</mediatype>",
                   f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>'):
        assert wanted in text, f"{wanted!r} not in the metainfo"


def check_package_validators_find_no_error(package):
    done = run(["desktop-file-validate", package.path(ENTRY)])
    assert done.returncode == 0 and not done.stdout.strip(), f"desktop-file-validate:\n{done.stdout}{done.stderr}"
    done = run(["appstreamcli", "validate", "--no-net", "--pedantic", package.path(METAINFO)])
    assert done.returncode == 0, f"appstreamcli:\n{done.stdout}{done.stderr}"
    done = run(["lintian", "--no-tag-display-limit", package.deb], timeout=600)
    tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "N:", "X:")]
    print("lintian:\n  " + "\n  ".join(tags or ["(no tags)"]), flush=True)
    errors = [line for line in tags if line.startswith("E:")]
    assert not errors and done.returncode == 0, f"lintian errors:\n{done.stdout}{done.stderr}"


def check_package_dpkg_installs_and_removes_every_file(package):
    target = os.path.join(package.work, "installed")
    admin = os.path.join(target, "var", "lib", "dpkg")
    for folder in ("info", "updates"):
        os.makedirs(os.path.join(admin, folder))
    open(os.path.join(admin, "status"), "w").close()
    dpkg = ["dpkg", f"--root={target}", "--force-depends"]
    done = run([*dpkg, "-i", package.deb])
    assert done.returncode == 0, done.stdout + done.stderr
    installed = {os.path.relpath(os.path.join(d, f), target) for d, _, names in os.walk(target) for f in names
                 if not os.path.relpath(d, target).startswith("var")}
    expect_equal(installed, set(EXPECTED_FILES), "installed files")
    done = run([*dpkg, "--purge", "orvane-desktop"])
    assert done.returncode == 0, done.stdout + done.stderr
    left = sorted(os.path.relpath(os.path.join(d, n), target) for d, dirs, names in os.walk(target)
                  for n in names + dirs if not os.path.relpath(os.path.join(d, n), target).startswith("var"))
    expect_equal(left, [], "left after removal")


# The extracted program, as the desktop finds an installed one.
class Installed:
    def __init__(self, package, program, api):
        self.package, self.program, self.api = package, program, api


def check_installed_xdg_open_reaches_the_program_through_the_packaged_entry(installed):
    # What the desktop-file-utils trigger does when the package lands in /usr/share/applications.
    subprocess.run(["update-desktop-database", installed.package.path("usr/share/applications")], check=True,
                   timeout=60)
    handler = run(["xdg-mime", "query", "default", "x-scheme-handler/orvane"]).stdout.strip()
    expect_equal(handler, f"{APP_ID}.desktop", "the scheme's handler")
    program = installed.program
    program.wait_handed_over()
    main = program.main_page()
    env = dict(os.environ, QTWEBENGINE_REMOTE_DEBUGGING="")
    done = run(["xdg-open", "orvane://open?tab=mail"], env=env, timeout=60)
    assert done.returncode == 0, f"xdg-open exit {done.returncode}: {done.stdout} {done.stderr}"
    program.wait_main_url(main, CONSOLE_ORIGIN + "/orvane/mail?app=desktop", 30)


def check_installed_bridge_page_calls_the_service_from_the_app_origin(installed):
    program, api = installed.program, installed.api
    page = program.bridge_page()
    # The tunnel shows only if the cross-origin list call went through the stand-in's CORS rules.
    ui.wait_text(page, "Packaged Tunnel", 30)
    shown = ui.text(page)
    assert "Orvane Bridge · Built-in Linux Connector" in shown, shown
    expect_equal(page.evaluate("document.querySelector(\"input[aria-label='Bridge label']\").value"),
                 "Linux Workstation", "default label")
    calls = [r for r in list(program.service.requests) if r.route == "/api/bridge"]
    origins = {(r.method, {k.lower(): v for k, v in r.headers.items()}.get("origin")) for r in calls}
    assert ("GET", LOCAL_ORIGIN) in origins, origins
    assert all(origin == LOCAL_ORIGIN for _, origin in origins), origins


def checks(prefix):
    return {name: f for name, f in globals().items() if name.startswith(prefix)}


def main(build):
    package = Package(build)
    failed = run_checks(checks("check_package_"), package)

    os.environ["PATH"] = package.path("usr/bin") + os.pathsep + os.environ["PATH"]
    os.environ["XDG_DATA_DIRS"] = package.path("usr/share") + os.pathsep + "/usr/local/share:/usr/share"
    program = Program(package.path("usr/bin/orvane-desktop"))
    api = ServiceApi(program.service, access_tokens=["at-packaged"], refresh_tokens=["rt-packaged"])
    api.tunnels.append({"id": "tun-packaged", "label": "Packaged Tunnel", "allowedTargets": ["http://localhost:3000"],
                        "permissions": "read_only"})
    keyring.store_session(session_record("at-packaged", "rt-packaged", int((time.time() + 3600) * 1000)))
    with program:
        installed = Installed(package, program, api)
        failed |= run_checks(checks("check_installed_"), installed)
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
    shutil.rmtree(package.work, ignore_errors=True)
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
