"""A tiny runner: a test script defines check_* functions; they run in order and the script exits 0 or 1."""

import inspect
import os
import subprocess
import sys
import time
import traceback

# Every deadline in these tests only guards against something that never comes; the tests wait for the event
# itself. On a busy or small machine a web engine may take many times longer to start or answer, so each deadline
# is stretched by this factor.
PATIENCE = float(os.environ.get("ORVANE_E2E_PATIENCE", "4"))


def patient(seconds):
    return seconds * PATIENCE


def deadline_after(seconds):
    return time.monotonic() + patient(seconds)


def wait_until(condition, timeout=20.0, interval=0.1, message="condition"):
    deadline = deadline_after(timeout)
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {message}")


def run_checks(namespace, *fixture_args):
    checks = [f for name, f in namespace.items() if name.startswith("check_") and inspect.isfunction(f)]
    checks.sort(key=lambda f: f.__code__.co_firstlineno)
    failed = 0
    for check in checks:
        began = time.monotonic()
        try:
            check(*fixture_args)
            print(f"PASS {check.__name__} ({time.monotonic() - began:.1f}s)", flush=True)
        except Exception:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {check.__name__}\n{traceback.format_exc()}", flush=True)
    print(f"{len(checks) - failed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


def expect_equal(actual, expected, what=""):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


def end_process(process, grace=10.0):
    """Asks a child process to end, kills it if it has not within `grace` seconds, and reaps it."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
