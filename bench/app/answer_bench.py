"""What a large answer costs the rest of the program: `plugin:image|rgba` of a 2000 x 2000 picture (just under the
64 MiB bound of an answer) asked by the console page, while the splash page calls `plugin:app|version` every 20 ms or so.
Reported, not asserted, per round:
- the splash page's round trips during the answer (count, median and longest, in milliseconds);
- how long the console page waited for its answer;
- the program process's peak resident memory above what it held before the call (VmHWM, reset through clear_refs),
  in MiB and as a multiple of the answer's JSON text.

Run inside the end-to-end sandbox: cmake --build <build> --target orvane-answer-bench
(or tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/answer_bench.py <orvane-desktop> [rounds], with
PYTHONPATH=tests/e2e)
"""

import json
import statistics
import sys

from orvane_e2e.pictures import pattern_png
from orvane_e2e.program import START_PATH, Program

SIDE = 2000


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as refs:
        refs.write("5")


# The splash page's loop: round trips until the console page's answer is in (a flag set through an event).
LOOP = """(async () => {
  const times = [];
  let done = false;
  await window.__ORVANE__.listen('answer-bench-done', () => { done = true; });
  await window.__ORVANE__.emit('answer-bench-ready', null);
  while (!done) {
    const began = performance.now();
    await window.__ORVANE__.invoke('plugin:app|version');
    times.push(performance.now() - began);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  return times;
})()"""


def main():
    executable = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with Program(executable, hold_start_page=True) as program:
        local = program.keep_splash()
        program.service.wait_for_path(START_PATH)
        program.start_page_released.set()
        console = program.main_page()
        console.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
        pid = program.app.process.pid
        console.evaluate(f"window.pattern = {json.dumps(list(pattern_png(SIDE, SIDE)))}; true", timeout=60)
        rid = console.evaluate("window.__ORVANE__.invoke('plugin:image|from_bytes', {bytes: window.pattern})")
        console.evaluate("delete window.pattern; true")
        print(f"rgba of a {SIDE} x {SIDE} picture from the console page; splash calls plugin:app|version meanwhile")
        for round_number in range(1, rounds + 1):
            console.evaluate("""(async () => {
                window.benchReady = new Promise(resolve => window.__ORVANE__.listen('answer-bench-ready', resolve));
                return true; })()""")
            before = status_kib(pid, "VmRSS")
            reset_peak(pid)
            # The splash's loop runs in the background of its page; the console asks once the loop is going.
            local.evaluate(f"window.benchTimes = {LOOP}; true")
            result = console.evaluate(f"""(async () => {{
                await window.benchReady;
                const began = performance.now();
                const text = await window.__ORVANE__.invoke('plugin:image|rgba', {{rid: {rid}}});
                const waited = performance.now() - began;
                return {{waited, length: JSON.stringify(text).length}};
            }})()""", timeout=120)
            local.evaluate("window.__ORVANE__.emit('answer-bench-done', null).then(() => true)")
            times = local.evaluate("window.benchTimes", timeout=60)
            peak = status_kib(pid, "VmHWM")
            answer_mib = result["length"] / (1024 * 1024)
            growth_mib = (peak - before) / 1024
            print(f"round {round_number}: splash round trips {len(times)}, median {statistics.median(times):.1f} ms,"
                  f" longest {max(times):.1f} ms; console waited {result['waited']:.0f} ms for {answer_mib:.1f} MiB;"
                  f" peak +{growth_mib:.0f} MiB ({growth_mib / answer_mib:.2f} x the answer)", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
