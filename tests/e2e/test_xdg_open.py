"""The desktop reaches the running copy: `xdg-open 'orvane://open?tab=mail'` starts a second copy through the
.desktop registration, which hands the link over and exits 0."""

import os
import subprocess
import sys

from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import run_program_checks

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def check_registration_installs_the_scheme_handler(program):
    data_home = os.environ["XDG_DATA_HOME"]
    for _ in range(2):  # installing twice leaves the same single entry
        subprocess.run(["bash", os.path.join(REPOSITORY, "scripts", "install-desktop-entry.sh"),
                        program.app.executable], check=True, timeout=60)
    entries = os.listdir(os.path.join(data_home, "applications"))
    assert "app.veldaro.orvane.desktop.desktop" in entries, entries
    handler = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/orvane"], capture_output=True,
                             text=True, timeout=30).stdout.strip()
    assert handler == "app.veldaro.orvane.desktop.desktop", handler


def check_xdg_open_hands_the_link_to_the_running_copy(program):
    program.wait_handed_over()
    main = program.main_page()
    env = dict(os.environ)
    env["QTWEBENGINE_REMOTE_DEBUGGING"] = ""
    done = subprocess.run(["xdg-open", "orvane://open?tab=mail"], env=env, capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, f"xdg-open exit {done.returncode}: {done.stdout} {done.stderr}"
    program.wait_main_url(main, CONSOLE_ORIGIN + "/orvane/mail?app=desktop", 30)


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
