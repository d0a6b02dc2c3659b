"""A working day, compressed: the real program runs a mix for a set time and the bench reports what grows.

The mix, all at once: bridge jobs at full rate (the stand-in service always has the next job queued), a network
fault every FAULT_EVERY seconds (the service's bridge calls fail for FAULT_SECONDS: 503 answers, then connections
cut), a console reload in "main" every RELOAD_EVERY seconds, and a restart of the Secret Service (gnome-keyring)
every KEYRING_EVERY seconds with a session read through the Local Bridge page after it. The faults stop QUIET
seconds before the end, so the last figures show whether descriptors come back to their count.

Every SAMPLE seconds it samples the process tree's anonymous and shared memory (the sum of Pss_Anon and Pss_Shmem,
which counts each shared page once) and the main process's open descriptors. Reported, never asserted:
  - growth per hour after the first minute (slope of a least-squares line through the samples, as a share of the
    figure at one minute), and again from the tenth minute on,
  - descriptors at one minute, their highest count, and at the end,
  - the per-process breakdown at one minute and at the end, and each page's JavaScript heap,
  - the anonymous memory of the browser and each renderer by the allocator that holds it (tree_memory.REGIONS), at
    one minute, at the end and after a forced collection: what a collection gives back is garbage that had not
    been collected yet; what stays is held.

Run inside the end-to-end sandbox, from the checkout:
  tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/soak_bench.py <orvane-desktop> [minutes]
or: cmake --build <build> --target orvane-soak-bench (30 minutes)
"""

import os
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import tree_memory as tm  # noqa: E402
from orvane_e2e import keyring  # noqa: E402
from orvane_e2e.local_service import LocalService  # noqa: E402
from orvane_e2e.program import Program  # noqa: E402
from orvane_e2e.service_api import CONNECTOR_PREFIX, ServiceApi  # noqa: E402
from orvane_e2e.standin import Response  # noqa: E402

SAMPLE = 5.0
FAULT_EVERY, FAULT_SECONDS = 60.0, 5.0
RELOAD_EVERY = 90.0
KEYRING_EVERY = 120.0
QUIET = 60.0
SETTLED = 600.0  # a second slope from here on, once the engine's caches have filled
TUNNEL = "tun-soak"
SERVICE_BASE = "https://" + os.environ.get("ORVANE_SERVICE_HOST", "api.orvane.test")


class Faulty:
    """The service's bridge calls, failing while a fault lasts: first with 503 answers, then by cutting the
    connection before any answer."""

    def __init__(self, api):
        self.api = api
        self.fault = None  # None, "503" or "cut"
        self.faults = 0

    def bridge_post(self, request):
        fault = self.fault
        if fault == "503":
            return Response.json({"error": "unavailable"}, 503)
        if fault == "cut":
            try:
                request.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            raise ConnectionAbortedError("cut by the soak's network fault")
        return self.api._bridge_post(request)  # noqa: SLF001 - the stand-in's own handler


def feed_jobs(api, local, stop, counter):
    """Keeps one job queued at all times: the daemon gets a job on every poll."""
    while not stop.is_set():
        with api._changed:  # noqa: SLF001
            queued = len(api.jobs.get(TUNNEL) or [])
            if queued < 2:
                counter[0] += 1
                api.jobs.setdefault(TUNNEL, []).append(
                    {"id": f"job-{counter[0]}", "target": local.origin, "method": "get", "path": f"/soak/{counter[0]}"})
                # Keep the stand-in's own records from growing over the hours.
                api.results.clear()
                api.polls.clear()
                with api.service._lock:  # noqa: SLF001
                    api.service.requests.clear()
            api._changed.wait(1.0)  # noqa: SLF001


def keyring_pids():
    """The sandbox's gnome-keyring-daemon processes (the sandbox has a PID namespace of its own)."""
    pids = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/comm") as comm:
                if comm.read().strip() == "gnome-keyring-d":  # the kernel keeps 15 characters of the name
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def restart_keyring():
    for pid in keyring_pids():
        os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and keyring_pids():
        time.sleep(0.05)
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "keyring.log"), "ab")
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                              stdin=subprocess.PIPE, stdout=log, stderr=log, start_new_session=True)
    daemon.stdin.write(b"\n")
    daemon.stdin.close()
    keyring.wait_ready()


def sample(pid):
    rows = tm.breakdown(pid)
    total = tm.totals(rows)
    main_fds = next((r["fds"] for r in rows if r["kind"] == "browser"), 0)
    return rows, (total["anon"] + total["shmem"]) / 1024.0, main_fds


def slope_per_hour(points):
    n = len(points)
    if n < 2:
        return float("nan")
    mean_t = sum(t for t, _ in points) / n
    mean_v = sum(v for _, v in points) / n
    den = sum((t - mean_t) ** 2 for t, _ in points)
    return float("nan") if den == 0 else sum((t - mean_t) * (v - mean_v) for t, v in points) / den * 3600.0


def main():
    executable = os.path.abspath(sys.argv[1])
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    duration = minutes * 60.0
    with LocalService() as local, Program(executable) as program:
        api = ServiceApi(program.service)
        faulty = Faulty(api)
        program.service.route("POST", "/api/bridge", faulty.bridge_post)
        token = CONNECTOR_PREFIX + "soak"
        with api._changed:  # noqa: SLF001
            api.tunnels.append({"id": TUNNEL, "label": "soak", "allowedTargets": [local.origin]})
            api.connector_tokens[TUNNEL] = token
        program.wait_handed_over()
        main_page = program.main_page()
        bridge = program.bridge_page()
        outcome, status = bridge.invoke("bridge_start", {"baseUrl": SERVICE_BASE, "tunnelId": TUNNEL,
                                                         "connectorToken": token, "allowedTargets": [local.origin]})
        if outcome != "ok":
            raise SystemExit(f"bridge_start: {status}")
        stop, counter = threading.Event(), [0]
        feeder = threading.Thread(target=feed_jobs, args=(api, local, stop, counter), daemon=True)
        feeder.start()

        pid = program.app.process.pid
        began = time.monotonic()
        next_sample = next_fault = began
        next_reload, next_keyring = began + RELOAD_EVERY, began + KEYRING_EVERY
        fault_ends = None
        reloads = keyring_restarts = 0
        points, fds = [], []
        first_rows = first_value = first_fds = None
        pages_at_start = None
        print(f"soak of {minutes:g} min, load {tm.load_average()}", flush=True)
        while True:
            now = time.monotonic()
            elapsed = now - began
            if elapsed >= duration:
                break
            faults_on = elapsed < duration - QUIET
            if fault_ends is not None and now >= fault_ends:
                faulty.fault, fault_ends = None, None
            if faults_on and now >= next_fault and elapsed > 5:
                faulty.fault = "503" if faulty.faults % 2 == 0 else "cut"
                faulty.faults += 1
                fault_ends, next_fault = now + FAULT_SECONDS, now + FAULT_EVERY
            if faults_on and now >= next_reload:
                main_page.call("Page.reload", {"ignoreCache": False})
                reloads += 1
                next_reload = now + RELOAD_EVERY
            if faults_on and now >= next_keyring:
                restart_keyring()
                bridge.invoke("auth_store_get", {})  # the session store follows the new keyring
                keyring_restarts += 1
                next_keyring = now + KEYRING_EVERY
            if now >= next_sample:
                rows, value, main_fds = sample(pid)
                fds.append((elapsed, main_fds))
                if elapsed >= 60.0:
                    if first_rows is None:
                        first_rows, first_value, first_fds = rows, value, main_fds
                        pages_at_start = tm.format_pages(tm.page_memory(program))
                        regions_at_start = tm.format_regions(rows)
                    points.append((elapsed, value))
                print(f"{elapsed:7.0f} s  anon+shmem {value:7.1f} MiB  main fds {main_fds:4d}  jobs "
                      f"{counter[0]:6d}  load {tm.load_average()}", flush=True)
                next_sample = now + SAMPLE
            time.sleep(0.2)
        stop.set()
        rows, value, main_fds = sample(pid)
        pages_at_end = tm.format_pages(tm.page_memory(program))
        regions_at_end = tm.format_regions(rows)
        pages_collected = tm.format_pages(tm.page_memory(program, collect=True))
        rows_collected, value_collected, _ = sample(pid)
        regions_collected = tm.format_regions(rows_collected)
        outcome, status = bridge.invoke("bridge_status")
    print(f"\n{minutes:g} min: {counter[0]} jobs queued, {status.get('jobsCompleted')} completed by the daemon, "
          f"{faulty.faults} network faults, {reloads} console reloads, {keyring_restarts} keyring restarts; "
          f"load at the end {tm.load_average()}")
    if first_value:
        per_hour = slope_per_hour(points)
        print(f"anon+shmem after the first minute: {first_value:.1f} -> {value:.1f} MiB; "
              f"growth {per_hour:+.1f} MiB/h = {per_hour / first_value * 100:+.2f} %/h; "
              f"{value_collected:.1f} MiB after a forced garbage collection in every page")
        settled = [point for point in points if point[0] >= SETTLED]
        if len(settled) >= 2:
            settled_per_hour = slope_per_hour(settled)
            print(f"after {SETTLED / 60:.0f} minutes: growth {settled_per_hour:+.1f} MiB/h = "
                  f"{settled_per_hour / settled[0][1] * 100:+.2f} %/h")
        print(f"main descriptors: {first_fds} at one minute, highest {max(f for _, f in fds)}, {main_fds} at the end "
              f"({QUIET:.0f} s after the last fault)")
        tm.print_breakdown(first_rows, "at one minute")
        tm.print_breakdown(rows, "at the end")
        print("pages at one minute:\n" + pages_at_start)
        print("pages at the end:\n" + pages_at_end)
        print("pages at the end, after a forced garbage collection:\n" + pages_collected)
        print("anonymous MiB by region, at one minute:\n" + regions_at_start)
        print("at the end:\n" + regions_at_end)
        print("at the end, after a forced garbage collection:\n" + regions_collected)
    return 0


if __name__ == "__main__":
    sys.exit(main())
