"""Without a display the program stops with "error while running Orvane Desktop: …" and exit code 101, instead of
Qt's abort."""

import os
import subprocess
import sys

from orvane_e2e.testing import expect_equal, run_checks

PREFIX = "error while running Orvane Desktop: "


def run_without(executable, **env_changes):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(env_changes)
    done = subprocess.run([executable], env=env, capture_output=True, timeout=60)
    return done.returncode, done.stderr.decode(errors="replace")


def check_no_display_stops_with_the_error_and_code_101(executable):
    for case in ({}, {"DISPLAY": ":97"}):
        code, stderr = run_without(executable, **case)
        expect_equal(code, 101, f"exit code {case} ({stderr[-1500:]})")
        lines = [line for line in stderr.splitlines() if line.startswith(PREFIX)]
        assert len(lines) == 1 and len(lines[0]) > len(PREFIX), f"{case}: {stderr[-1500:]}"


if __name__ == "__main__":
    sys.exit(run_checks(globals(), sys.argv[1]))
