"""Hand-over figures of the real program, run inside the end-to-end sandbox (tests/e2e/run-in-sandbox.sh), with the
console stand-in answering "main"'s start page at once, after 50 ms, after 1 s and never:

- hand-over: from the splash page's start (its time origin) to "main" shown in its place (splash gone, one
  "Orvane" window), median and worst per timing;
- second start: a second copy's whole life (start to exit, after it handed over) as a ratio to the splash page's
  first paint (from process start) in the same run; the goal is at most 0.1.

Reported, not asserted. Usage: handover_bench.py <executable> [runs per timing]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from orvane_e2e.app import is_splash  # noqa: E402
from orvane_e2e.startup import CONSOLE_TIMINGS, program_for, wait_hand_over_or_offline  # noqa: E402
from orvane_e2e.testing import wait_until  # noqa: E402

FIRST_PAINT = ("(() => { const p = performance.getEntriesByType('paint').find(e => e.name === 'first-paint');"
               " return p ? performance.timeOrigin + p.startTime : null; })()")


def one_run(executable, timing):
    with program_for(executable, timing) as program:
        started_ms = time.time() * 1000.0
        splash = program.app.devtools.page(is_splash, 60, "splash page")
        origin_ms = splash.evaluate("performance.timeOrigin")
        first_paint_ms = wait_until(lambda: splash.evaluate(FIRST_PAINT), 60, 0.02, "first paint")
        outcome, seen_s = wait_hand_over_or_offline(program, splash)
        result = {"hand_over_ms": seen_s * 1000.0 - origin_ms if outcome == "handed over" else float("nan"),
                  "first_paint_ms": first_paint_ms - started_ms}
        code, life_s, output = program.app.second_start()
        if code != 0:
            raise AssertionError(f"second start ended with {code}: {output[-1000:]}")
        result["second_life_ms"] = life_s * 1000.0
        result["second_ratio"] = result["second_life_ms"] / result["first_paint_ms"]
        return result


def main():
    executable = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for timing in CONSOLE_TIMINGS:
        results = [one_run(executable, timing) for _ in range(runs)]
        print(f"console answers {timing}: {runs} runs", flush=True)
        for key in results[0]:
            values = [r[key] for r in results]
            print(f"  {key:15} median {statistics.median(values):8.2f}   worst {max(values):8.2f}   "
                  f"all {' '.join(f'{v:.2f}' for v in values)}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
