"""A Wayland session inside the sandbox: Debian's weston with its headless back end and XWayland.

`Weston()` starts the compositor, waits until its XWayland display is announced, and points WAYLAND_DISPLAY and
DISPLAY of this process (and so of programs and xdotool started afterwards) at it; on leaving it restores them.
weston 10 needs an XDG_RUNTIME_DIR of mode 0700 and an existing /tmp/.X11-unix, which the sandbox provides."""

import os
import re
import subprocess

from .testing import end_process, wait_until

SOCKET = "wayland-orvane-e2e"


class Weston:
    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.log_path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "weston.log")
        self.process = None
        self.display = None
        self._saved = {}

    def __enter__(self):
        command = ["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={SOCKET}",
                   f"--width={self.width}", f"--height={self.height}", "--idle-time=0", f"--log={self.log_path}"]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        try:
            self.display = wait_until(self._announced_display, 30, message="weston to announce its XWayland display")
        except AssertionError:
            self.__exit__(None, None, None)
            raise
        for name, value in (("WAYLAND_DISPLAY", SOCKET), ("DISPLAY", self.display), ("XDG_SESSION_TYPE", "wayland"),
                            ("QT_QPA_PLATFORM", None)):
            self._saved[name] = os.environ.get(name)
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        # XWayland starts with its first client; this one waits for it.
        wait_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, timeout=20)
                   .returncode == 0, 30, message="XWayland to answer")
        return self

    def _announced_display(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with {self.process.returncode}:\n{self.log()}")
        match = re.search(r"xserver listening on display (:\d+)", self.log())
        return match.group(1) if match else None

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def __exit__(self, *exc):
        for name, value in self._saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        end_process(self.process)


def frame_geometry(window):
    """(x, y, width, height) of the window's frame: its ancestor that is a child of the root window (the window
    itself when no window manager framed it)."""
    current = window
    while True:
        tree = subprocess.run(["xwininfo", "-tree", "-id", current], capture_output=True, text=True, timeout=10).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        if parent == root:
            break
        current = parent
    info = subprocess.run(["xwininfo", "-id", current], capture_output=True, text=True, timeout=10).stdout
    value = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))  # noqa: E731
    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


def requested_position(window):
    """The position the program asked for in its size hints (what a window manager that honours them uses)."""
    hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], capture_output=True, text=True,
                           timeout=10).stdout
    match = re.search(r"specified location: (-?\d+), (-?\d+)", hints)
    return (int(match.group(1)), int(match.group(2))) if match else None


__all__ = ["Weston", "frame_geometry", "requested_position"]
