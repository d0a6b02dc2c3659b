"""What a window costs while no renderer can start: the engine's renderer zygote killed, or held by a pids limit of
one task, then the renderer of "main" crashed. Once the window has had time to give up, reported (not asserted)
over the measured interval:
- the program process's CPU time per second of wall time (user + system, from /proc/<pid>/stat);
- its resident memory at the start and the end of the interval, and the growth per minute;
- the log lines about renderer ends, in all and within the interval.

Run inside the end-to-end sandbox: cmake --build <build> --target orvane-stall-bench
(or tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/stall_bench.py <orvane-desktop> [seconds], with
PYTHONPATH=tests/e2e)
"""

import os
import sys
import time

from orvane_e2e.app import is_main
from orvane_e2e.page_back import end_renderer
from orvane_e2e.program import Program
from orvane_e2e.renderer_start import PidsLimit, kill_zygote

SETTLE = 45.0  # past the reloads' back-off and the stopped page's try


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise AssertionError(f"no VmRSS for {pid}")


def renderer_lines(program):
    return sum(1 for line in program.app.output().splitlines() if "the page's renderer" in line)


def measure(executable, fault, seconds):
    with Program(executable) as program:
        main = program.main_page()
        main.wait_for("document.readyState === 'complete'")
        pid = program.app.process.pid
        limit = None
        if fault == "zygote killed":
            kill_zygote(pid)
        else:
            limit = PidsLimit(pid).__enter__()
        try:
            end_renderer(program, is_main)
            time.sleep(SETTLE)
            lines_before, cpu_before, rss_before, began = (renderer_lines(program), cpu_seconds(pid), rss_mib(pid),
                                                           time.monotonic())
            time.sleep(seconds)
            elapsed = time.monotonic() - began
            cpu = (cpu_seconds(pid) - cpu_before) / elapsed
            rss_after = rss_mib(pid)
            lines = renderer_lines(program)
        finally:
            if limit:
                limit.lift()
        print(f"{fault:>14}: {cpu:.3f} CPU-s/s; RSS {rss_before:.0f} -> {rss_after:.0f} MiB "
              f"({(rss_after - rss_before) * 60 / elapsed:+.1f} MiB/min); renderer-end log lines {lines} in all, "
              f"{lines - lines_before} in the {elapsed:.0f} s measured", flush=True)


def main():
    executable = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 40.0
    print(f"main's renderer crashed with no renderer able to start; measured {seconds:.0f} s after {SETTLE:.0f} s")
    for fault in ("zygote killed", "pids limit"):
        measure(executable, fault, seconds)


if __name__ == "__main__":
    main()
