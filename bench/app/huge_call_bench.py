"""What a console page's huge call costs the rest of the program. While the console page ("main") makes each kind of
huge call below, the splash window's local page calls `plugin:app|version` every 20 ms or so. Reported, not
asserted, per kind:
- the local page's round trips meanwhile (count, median and longest, in milliseconds);
- what the console page got (answered, or refused with which text) and how long it waited;
- the program process's peak resident memory above what it held before (VmHWM, reset through clear_refs), in MiB.

The kinds: a call with a 60 MiB string argument; 30 M numbers (60 MiB of JSON); the same just under 16 MiB (15 MiB
of string, 7 M numbers); an emit of 50 MiB, and one of 15 MiB, to 16 listeners of the page's own; a 60 MiB and a
15 MiB answer (`path|join`); the RGBA of a 2000 x 2000 picture (a 47 MiB answer); three decodes of an 8192 x 8192
PNG; and, last (they bypass the page runtime, and the document they name is not the page's), 60 raw messages of
60 MiB posted to the engine's web channel transport at once.

With ORVANE_BENCH_PERF=<folder>, each kind also records the event-loop thread with perf (into that folder) and
prints where that thread spent its time: the share of its samples in the web engine's channel (the engine parsing and
re-encoding the message's JSON, QtWebEngineCore and QtWebChannel), in the program's own code and elsewhere.

Run inside the end-to-end sandbox: cmake --build <build> --target orvane-huge-call-bench
(or tests/e2e/run-in-sandbox.sh /usr/bin/python3 bench/app/huge_call_bench.py <orvane-desktop> [kind...], with
PYTHONPATH=tests/e2e)
"""

import json
import os
import statistics
import subprocess
import sys

from orvane_e2e.pictures import pattern_png, png
from orvane_e2e.program import START_PATH, Program

MIB = 1024 * 1024


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as refs:
        refs.write("5")


# The local page's loop: round trips until the console page is done (a flag set through an event).
LOOP = """(async () => {
  const times = [];
  let done = false;
  await window.__ORVANE__.listen('huge-bench-done', () => { done = true; });
  await window.__ORVANE__.emit('huge-bench-ready', null);
  while (!done) {
    const began = performance.now();
    await window.__ORVANE__.invoke('plugin:app|version');
    times.push(performance.now() - began);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  return times;
})()"""

# What the console page does for each kind: an async body that returns a short account of the outcome. `O` is the
# runtime; `settle(p)` gives 'answered <length>' or 'refused: <text>'.
KINDS = {
    "string-60MiB": "return settle(O.invoke('plugin:path|basename', {path: 'a'.repeat(60 * M)}));",
    "numbers-30M": "return settle(O.invoke('plugin:app|version', {numbers: new Array(30e6).fill(7)}));",
    # Just under the 16 MiB a message may hold: read and answered.
    "string-15MiB": "return settle(O.invoke('plugin:path|basename', {path: 'a'.repeat(15 * M)}));",
    "numbers-7M": "return settle(O.invoke('plugin:app|version', {numbers: new Array(7e6).fill(7)}));",
    "emit-50MiB-x16": "return emitTo16(50 * M);",
    "emit-15MiB-x16": "return emitTo16(15 * M);",
    "answer-60MiB": "return settle(O.invoke('plugin:path|join', {paths: ['a'.repeat(60 * M)]}));",
    "answer-15MiB": "return settle(O.invoke('plugin:path|join', {paths: ['a'.repeat(15 * M)]}));",
    "rgba-2000": "return settle(O.invoke('plugin:image|rgba', {rid: window.benchRgba}));",
    "png-8192-x3": """const out = [];
        for (let i = 0; i < 3; i++) {
          out.push(await O.invoke('plugin:image|from_bytes', {bytes: window.benchPng}).then(
            rid => O.invoke('plugin:resources|close', {rid}).then(() => 'decoded'), e => 'refused: ' + e));
        }
        return out.join(', ');""",
    "raw-60x60MiB": """const text = rawMessage(60 * M);
        for (let i = 0; i < 60; i++) window.__rawSend(text);
        // Handled in order: the runtime's next call is answered once the raw ones have been.
        return settle(O.invoke('plugin:app|version')).then(v => 'sent 60; then ' + v);""",
}

HELPERS = """
const M = 1024 * 1024;
const O = window.__ORVANE__;
const settle = (p) => p.then(v => 'answered ' + (v === undefined ? 0 : JSON.stringify(v).length),
                             e => 'refused: ' + String(e).slice(0, 160));
async function emitTo16(size) {
  let heard = 0;
  let whole = true;
  let all;
  const done = new Promise(resolve => { all = resolve; });
  const stops = [];
  for (let i = 0; i < 16; i++) {
    stops.push(await O.listen('huge-bench-event', (p) => {
      whole = whole && typeof p === 'string' && p.length === size;
      if (++heard === 16) all();
    }));
  }
  const sent = await settle(O.emit('huge-bench-event', 'e'.repeat(size)));
  if (sent.startsWith('answered')) await done;
  stops.forEach(stop => stop());
  return sent + (sent.startsWith('answered') ? `; heard ${heard}, whole ${whole}` : '');
}
function rawMessage(size) {
  const message = JSON.stringify({callback: 990100, cmd: 'plugin:app|version', payload: {x: 'r'.repeat(size)}});
  return JSON.stringify({type: 6, object: 'orvane', method: window.__rawInvoke, args: ['bench-raw', message],
                         id: 990101});
}
"""

# The index of the native object's invoke method, from the web channel's own "init" request.
RAW_CLIENT = """(() => new Promise((resolve, reject) => {
    const transport = qt.webChannelTransport;
    const original = transport.onmessage;
    transport.onmessage = (event) => {
        let message = null;
        try { message = JSON.parse(event.data); } catch (e) {}
        if (message && message.id === 990001) {
            window.__rawInvoke = message.data.orvane.methods.find((m) => m[0] === 'invoke')[1];
            resolve(true);
            return;
        }
        original.call(transport, event);
    };
    window.__rawSend = (text) => transport.send(text);
    transport.send(JSON.stringify({type: 3, id: 990001}));
    setTimeout(() => reject('no init reply'), 10000);
}))()"""


def start_perf(pid, kind):
    folder = os.environ.get("ORVANE_BENCH_PERF")
    if not folder:
        return None
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{kind}.data")
    # The event-loop thread only: its id is the process's.
    return subprocess.Popen(["perf", "record", "-q", "-F", "499", "-g", "-t", str(pid), "-o", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), path


def perf_shares(recording):
    """Shares of the event-loop thread's samples by library, the largest first."""
    process, path = recording
    process.send_signal(2)
    process.wait(60)
    report = subprocess.run(["perf", "report", "-i", path, "--no-children", "--sort", "dso", "--stdio", "-q",
                             "-g", "none", "--percent-limit", "2"], capture_output=True, text=True).stdout
    shares = [line.split() for line in report.splitlines()]
    return ", ".join(f"{parts[-1]} {parts[0]}" for parts in shares if len(parts) >= 2 and parts[0].endswith("%"))


def main():
    executable = sys.argv[1]
    kinds = sys.argv[2:] or list(KINDS)
    with Program(executable, hold_start_page=True) as program:
        local = program.keep_splash()
        program.service.wait_for_path(START_PATH)
        program.start_page_released.set()
        console = program.main_page()
        console.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
        pid = program.app.process.pid
        console.evaluate(f"{HELPERS}; window.benchKinds = {{}}; "
                         f"Object.assign(window, {{settle, emitTo16, rawMessage, M, O}}); true")
        if "rgba-2000" in kinds:
            console.evaluate(f"window.pattern = {json.dumps(list(pattern_png(2000, 2000)))}; true", timeout=60)
            console.evaluate("window.__ORVANE__.invoke('plugin:image|from_bytes', {bytes: window.pattern})"
                             ".then(rid => { window.benchRgba = rid; delete window.pattern; return true; })",
                             timeout=60)
        if "png-8192-x3" in kinds:
            console.evaluate(f"window.benchPng = {json.dumps(list(png(8192, 8192)))}; true", timeout=60)
        if "raw-60x60MiB" in kinds:
            console.evaluate(RAW_CLIENT)
        print("kind: local round trips (count, median, longest); console outcome and wait; program peak growth")
        for kind in kinds:
            console.evaluate("window.benchReady = new Promise(resolve => "
                             "window.__ORVANE__.listen('huge-bench-ready', resolve)).then(() => true); true")
            before = status_kib(pid, "VmRSS")
            reset_peak(pid)
            recording = start_perf(pid, kind)
            local.evaluate(f"window.benchTimes = {LOOP}; true")
            result = console.evaluate(f"""(async () => {{
                await window.benchReady;
                const began = performance.now();
                const outcome = await (async () => {{ {KINDS[kind]} }})();
                return {{outcome, waited: performance.now() - began}};
            }})()""", timeout=900)
            local.evaluate("window.__ORVANE__.emit('huge-bench-done', null).then(() => true)")
            times = local.evaluate("window.benchTimes", timeout=120)
            growth = (status_kib(pid, "VmHWM") - before) / 1024
            print(f"{kind}: {len(times)} round trips, median {statistics.median(times):.1f} ms, longest"
                  f" {max(times):.0f} ms; console waited {result['waited']:.0f} ms: {result['outcome']};"
                  f" peak +{growth:.0f} MiB", flush=True)
            if recording:
                print(f"  event-loop thread's samples: {perf_shares(recording)}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
