"""Starts the real executable inside the sandbox and finds its windows' pages."""

import os
import socket
import subprocess
import time

from .cdp import DevTools
from .testing import end_process, patient

CONSOLE_HOST = os.environ.get("ORVANE_CONSOLE_HOST", "console.orvane.test")
CONSOLE_ORIGIN = f"https://{CONSOLE_HOST}"
CONSOLE_START_URL = f"{CONSOLE_ORIGIN}/orvane/workspace?app=desktop"
LOCAL_PREFIX = "orvane-app://orvane.localhost/"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def program_file(executable):
    """The file a copy started as `executable` runs: the command `exec`s the program in its private folder
    (../libexec/orvane-desktop/orvane-desktop from the command's folder) when it has one."""
    command = os.path.realpath(executable)
    program = os.path.join(os.path.dirname(os.path.dirname(command)), "libexec", "orvane-desktop", "orvane-desktop")
    return program if os.path.isfile(program) else command


def is_console(target):
    return target.get("url", "").startswith(CONSOLE_ORIGIN + "/")


def is_main(target):
    """A console page that is not the floating window's; only right at start-up does this single out "main"."""
    return is_console(target) and "floatingBar=1" not in target.get("url", "")


def is_local(route=None):
    def predicate(target):
        url = target.get("url", "")
        if not url.startswith(LOCAL_PREFIX):
            return False
        if route is None:
            return True
        return url.split("#", 1)[1] == route if "#" in url else route == ""

    return predicate


def is_splash(target):
    url = target.get("url", "")
    return url.startswith(LOCAL_PREFIX) and ("#" not in url or url.split("#", 1)[1] in ("", "/", "/splash"))


class App:
    def __init__(self, executable, args=(), env=None, log_name="app"):
        self.executable = executable
        self.args = list(args)
        self.debug_port = free_port()
        self.env = dict(os.environ)
        self.env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{self.debug_port}"
        self.env.update(env or {})
        self.log_path = os.path.join(os.environ.get("XDG_RUNTIME_DIR", "/tmp"), f"{log_name}.log")
        self.process = None
        self.devtools = DevTools(self.debug_port)
        self.started_at = None
        self.main_id = None

    def start(self):
        self.log = open(self.log_path, "wb")
        self.started_at = time.monotonic()
        self.process = subprocess.Popen([self.executable, *self.args], env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT, cwd=os.environ.get("HOME", "/"))
        return self

    def wait_exit(self, timeout=30.0):
        return self.process.wait(patient(timeout))

    def running(self):
        return self.process is not None and self.process.poll() is None

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        end_process(self.process)
        self.log.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if exc[0] is not None:
            print("---- program output ----\n" + self.output()[-6000:])
        self.stop()

    def second_start(self, args=(), timeout=30.0, cwd=None, env=None):
        """Runs a second copy to its end; returns (exit code, seconds, output)."""
        env = {**self.env, **(env or {})}
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{free_port()}"
        began = time.monotonic()
        done = subprocess.run([self.executable, *args], env=env, capture_output=True, timeout=patient(timeout),
                              cwd=cwd or os.environ.get("HOME", "/"))
        return done.returncode, time.monotonic() - began, (done.stdout + done.stderr).decode(errors="replace")

    # Pages of the windows.
    def _ready(self, predicate, timeout, description):
        page = self.devtools.page(predicate, timeout, description)
        page.wait_for("document.readyState !== 'loading' && !!window.__ORVANE__", timeout)
        return page

    def splash(self, timeout=60.0):
        return self._ready(is_splash, timeout, "splash page")

    def main_target(self, timeout=60.0):
        """The target of "main": the first console page, remembered by id since its URL changes."""
        if self.main_id is None:
            self.main_id = self.devtools.wait_target(is_main, timeout, "main page")["id"]
        return self.devtools.wait_target(lambda t: t.get("id") == self.main_id, timeout, "main page")

    def main(self, timeout=60.0):
        target = self.main_target(timeout)
        return self._ready(lambda t: t.get("id") == target["id"], timeout, "main page")

    def local(self, route, timeout=30.0):
        return self._ready(is_local(route), timeout, f"local page #{route}")
