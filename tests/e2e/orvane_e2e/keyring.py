"""The sandbox's Secret Service (gnome-keyring) as the session store reads it: one item per chunk of the text."""

import subprocess
import time

from .testing import deadline_after

SERVICE = "app.veldaro.orvane.desktop"
CHUNK = 900


def wait_ready(timeout=20.0):
    deadline = deadline_after(timeout)
    while time.monotonic() < deadline:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.secrets"], capture_output=True, text=True, timeout=10)
        if "boolean true" in reply.stdout:
            return
        time.sleep(0.05)
    raise AssertionError("the Secret Service did not come up")


def _store(username, value):
    subprocess.run(["secret-tool", "store", "--label", f"Orvane {username}", "service", SERVICE, "username", username],
                   input=value.encode(), check=True, timeout=20)


def lookup(username):
    done = subprocess.run(["secret-tool", "lookup", "service", SERVICE, "username", username], capture_output=True,
                          timeout=20)
    return done.stdout.decode() if done.returncode == 0 else None


def store_session(text):
    """Writes a session text the way the program does: the chunks first, their count last."""
    wait_ready()
    chunks = [text[i:i + CHUNK] for i in range(0, len(text), CHUNK)] or [""]
    for index, chunk in enumerate(chunks):
        _store(f"session_{index}", chunk)
    _store("session_chunks", str(len(chunks)))


def read_session():
    count = lookup("session_chunks")
    if count is None:
        return None
    return "".join(lookup(f"session_{i}") or "" for i in range(int(count)))
