"""Start-up figures of the real program, run inside the end-to-end sandbox (tests/e2e/run-in-sandbox.sh):

- from process start to the splash page's first paint,
- from process start to "main" ready (its page load finished, which is when "orvane://main-ready" fires),
- from process start to the hand-over (only "main" visible),
- resident memory of the program's whole process tree a few seconds after start (RSS sum and PSS sum).

Reported, not asserted. Usage: startup_bench.py <executable> [runs]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from orvane_e2e import x11  # noqa: E402
from orvane_e2e.app import is_splash  # noqa: E402
from orvane_e2e.program import Program  # noqa: E402
from orvane_e2e.testing import wait_until  # noqa: E402
from tree_memory import process_tree  # noqa: E402,F401  (side_by_side.py reads it from here too)

SETTLE_SECONDS = 3.0


def memory_kib(pids):
    rss = pss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as status:
                rss += next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                pss += next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except (OSError, StopIteration):
            continue
    return rss, pss


def one_run(executable, on_settled=None, env=None):
    """One start; `on_settled(program)`, when given, runs after the settle time, before the program ends."""
    with Program(executable, answer_after_splash=False, env=env) as program:
        started_ms = time.time() * 1000.0  # after Popen returned; Popen itself takes well under a millisecond
        splash = program.app.devtools.page(is_splash, 60, "splash page")
        first_paint = wait_until(lambda: splash.evaluate(
            "(() => { const p = performance.getEntriesByType('paint').find(e => e.name === 'first-paint');"
            " return p ? performance.timeOrigin + p.startTime : null; })()"), 60, 0.02, "first paint")
        handed_over_ms = None
        main_target = program.app.main_target()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and handed_over_ms is None:
            if len(x11.visible_windows("^Orvane$")) == 1 and not any(is_splash(t) for t in
                                                                     program.app.devtools.targets()):
                handed_over_ms = time.time() * 1000.0
            time.sleep(0.02)
        main = program.app.devtools.page(lambda t: t["id"] == main_target["id"], 60, "main page")
        main_ready = wait_until(lambda: main.evaluate(
            "(() => { const n = performance.getEntriesByType('navigation')[0];"
            " return n && n.loadEventEnd > 0 ? performance.timeOrigin + n.loadEventEnd : null; })()"), 60, 0.05,
            "main load")
        time.sleep(SETTLE_SECONDS)
        pids = process_tree(program.app.process.pid)
        rss, pss = memory_kib(pids)
        if on_settled is not None:
            on_settled(program)
        return {
            "first_paint_ms": first_paint - started_ms,
            "main_ready_ms": main_ready - started_ms,
            "hand_over_ms": (handed_over_ms - started_ms) if handed_over_ms else float("nan"),
            "processes": len(pids),
            "rss_mib": rss / 1024.0,
            "pss_mib": pss / 1024.0,
        }


def main():
    executable = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    results = []
    for index in range(runs):
        result = one_run(executable)
        results.append(result)
        print(f"run {index + 1}: " + ", ".join(f"{k} {v:.1f}" if isinstance(v, float) else f"{k} {v}"
                                              for k, v in result.items()), flush=True)
    print(f"\nmedian of {runs} runs (run 1 is the coldest):")
    for key in results[0]:
        values = [r[key] for r in results]
        print(f"  {key:15} median {statistics.median(values):8.1f}   min {min(values):8.1f}   max {max(values):8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
