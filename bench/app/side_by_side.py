"""The program against the bare web engine (the engine floor, bench/app/floor), side by side in one run: runs are
interleaved, so a busy machine weighs on both alike and the ratios stay fair where absolute times mean little.

  start:   the splash page's first paint against one bare view's, and the settled PSS of the whole process tree
           with splash and "main" against two bare views;
  windows: the settled PSS with "main", MOXEN, Quick Ask and Local Bridge open against four bare views.

The floor runs with a DevTools server, as the program does here (--bare-floor: without). Its views are 800 by 500;
the program's windows are larger ("main" 1380 by 860) and the engine's buffers grow with the area, so
--floor-size 1380x860 shows how much of a gap is window size alone.
Several program builds may be given (an old one first, say): each runs in every round. The machine's load average
is printed beside every run. With ORVANE_STARTUP_TRACE=1 in the environment the program's own start-up steps are
printed after the figures (from its last run). Reported, never asserted.

Run inside the end-to-end sandbox, from the checkout:
  tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/side_by_side.py [--runs N] [--only start|windows] \
      <engine-floor> <orvane-desktop> [<other orvane-desktop>...]
or: cmake --build <build> --target orvane-side-by-side-bench
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import startup_bench as sb  # noqa: E402
import tree_memory as tm  # noqa: E402
from orvane_e2e import x11  # noqa: E402
from orvane_e2e.app import free_port, is_console, is_local  # noqa: E402
from orvane_e2e.program import Program  # noqa: E402
from orvane_e2e.testing import wait_until  # noqa: E402

CALL_MOXEN, QUICK_ASK, LOCAL_BRIDGE = 1, 2, 6


FLOOR_DEVTOOLS = True
FLOOR_SIZE = []  # the floor's own 800 by 500 unless --floor-size


def floor_run(floor, views, keep):
    """One start of the floor; time to first paint from just before the start, PSS after the same settle as the
    program's bench, by the same method. The program's figures are read through the engine's DevTools server, so
    the floor runs one too (unless --bare-floor): the same engine work on both sides."""
    env = dict(os.environ)
    env.pop("QTWEBENGINE_REMOTE_DEBUGGING", None)
    if FLOOR_DEVTOOLS:
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{free_port()}"
    started = time.time() * 1000.0
    proc = subprocess.Popen([floor, str(views), "--hold", *FLOOR_SIZE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, env=env)
    first_paint = None
    try:
        for line in proc.stdout:
            if line.startswith("first_paint_epoch_ms"):
                first_paint = float(line.split()[1]) - started
                time.sleep(sb.SETTLE_SECONDS)
                rows = tm.breakdown(proc.pid)
                keep[f"floor {views}"] = rows
                break
    finally:
        proc.stdin.close()
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return {"first_paint_ms": first_paint, "pss_mib": tm.totals(rows)["pss"] / 1024.0, "load": tm.load_average()}


def program_start_run(executable, name, keep):
    def settled(program):
        keep[name] = tm.breakdown(program.app.process.pid)
        keep[name + " pages"] = tm.page_memory(program)
        keep[name + " trace"] = program.app.output()

    result = sb.one_run(executable, settled)
    return {"first_paint_ms": result["first_paint_ms"], "main_ready_ms": result["main_ready_ms"],
            "hand_over_ms": result["hand_over_ms"], "pss_mib": result["pss_mib"], "load": tm.load_average()}


def open_window(program, tray_item, predicate, description):
    x11.choose_tray_menu_item(tray_item)
    page = program.app.devtools.page(predicate, 60, description)
    wait_until(lambda: page.evaluate("document.readyState === 'complete'"), 60, 0.05, description + " loaded")
    return page


def program_windows_run(executable, name, keep):
    with Program(executable) as program:
        program.wait_handed_over()
        open_window(program, CALL_MOXEN, lambda t: is_console(t) and "floatingBar=1" in t.get("url", ""), "MOXEN")
        open_window(program, LOCAL_BRIDGE, is_local("/bridge"), "Local Bridge")
        open_window(program, QUICK_ASK, is_local("/spotlight"), "Quick Ask")
        time.sleep(sb.SETTLE_SECONDS)
        rows = tm.breakdown(program.app.process.pid)
        keep[name] = rows
        keep[name + " pages"] = tm.page_memory(program)
    return {"pss_mib": tm.totals(rows)["pss"] / 1024.0, "load": tm.load_average()}


def medians(rows):
    keys = [k for k in rows[0] if isinstance(rows[0][k], float)]
    out = {}
    for key in keys:
        values = [r[key] for r in rows if r[key] is not None and r[key] == r[key]]
        out[key] = statistics.median(values) if values else float("nan")
    return out


def show_run(index, rows):
    parts = []
    for name, result in rows.items():
        figures = ", ".join(f"{k} {v:.1f}" for k, v in result.items() if isinstance(v, float))
        parts.append(f"{name}: {figures}")
    print(f"run {index} (load {next(iter(rows.values()))['load']}): " + "; ".join(parts), flush=True)


def show_details(keep):
    for name, value in keep.items():
        if name.endswith(" trace"):
            lines = [line for line in value.splitlines() if line.startswith("startup-trace")]
            if lines:
                print(f"{name[:-6]} start-up steps (last run):\n  " + "\n  ".join(lines))
        elif name.endswith(" pages"):
            print(f"{name[:-6]} pages (last run):")
            print(tm.format_pages(value))
        else:
            tm.print_breakdown(value, f"{name} (last run)")


def start_rounds(floor, programs, runs):
    rows = {name: [] for name in [*programs, "floor 1", "floor 2"]}
    keep = {}
    for index in range(runs):
        this = {}
        for name, executable in programs.items():
            this[name] = program_start_run(executable, name, keep)
        this["floor 1"] = floor_run(floor, 1, keep)
        this["floor 2"] = floor_run(floor, 2, keep)
        for name, result in this.items():
            rows[name].append(result)
        show_run(index + 1, this)
    med = {name: medians(r) for name, r in rows.items()}
    print(f"\nstart, medians of {runs} runs, load at the end {tm.load_average()}:")
    for name in programs:
        m = med[name]
        print(f"  {name}: first paint {m['first_paint_ms']:.0f} ms, main ready {m['main_ready_ms']:.0f} ms, "
              f"hand-over {m['hand_over_ms']:.0f} ms, PSS {m['pss_mib']:.1f} MiB")
        print(f"    splash first paint / one bare view: {m['first_paint_ms'] / med['floor 1']['first_paint_ms']:.2f}"
              f"  (floor {med['floor 1']['first_paint_ms']:.0f} ms)")
        print(f"    PSS splash + main / two bare views: {m['pss_mib'] / med['floor 2']['pss_mib']:.2f}"
              f"  (floor {med['floor 2']['pss_mib']:.1f} MiB)")
    show_details(keep)


def window_rounds(floor, programs, runs):
    rows = {name: [] for name in [*programs, "floor 4"]}
    keep = {}
    for index in range(runs):
        this = {}
        for name, executable in programs.items():
            this[name] = program_windows_run(executable, name + " 4 windows", keep)
        this["floor 4"] = floor_run(floor, 4, keep)
        for name, result in this.items():
            rows[name].append(result)
        show_run(index + 1, this)
    med = {name: medians(r) for name, r in rows.items()}
    print(f"\nfour windows, medians of {runs} runs, load at the end {tm.load_average()}:")
    for name in programs:
        print(f"  {name}: PSS {med[name]['pss_mib']:.1f} MiB; / four bare views "
              f"({med['floor 4']['pss_mib']:.1f} MiB): {med[name]['pss_mib'] / med['floor 4']['pss_mib']:.2f}")
    show_details(keep)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=["start", "windows"])
    parser.add_argument("--bare-floor", action="store_true", help="the floor without a DevTools server")
    parser.add_argument("--floor-size", help="WxH of the floor's views, e.g. 1380x860, the size of \"main\"")
    parser.add_argument("floor")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    global FLOOR_DEVTOOLS  # noqa: PLW0603 - one switch for the whole run
    FLOOR_DEVTOOLS = not args.bare_floor
    if args.floor_size:
        FLOOR_SIZE[:] = ["--size", args.floor_size]
    programs = {}
    args.floor = os.path.abspath(args.floor)
    for index, executable in enumerate(map(os.path.abspath, args.programs)):
        programs[f"program {index + 1}" if len(args.programs) > 1 else "program"] = executable
        print(f"program {index + 1}: {executable}")
    if args.only in (None, "start"):
        start_rounds(args.floor, programs, args.runs)
    if args.only in (None, "windows"):
        window_rounds(args.floor, programs, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
