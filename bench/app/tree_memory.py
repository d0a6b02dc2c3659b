"""Memory of a process tree by process kind, read from /proc: the browser process, the web engine's zygotes,
renderers, GPU and utility processes. The engine's renderers hang under its zygote, which is a child of the program,
so walking the tree from the program's pid finds them all.

Per process: PSS (smaps_rollup "Pss"), its anonymous and shared-memory parts ("Pss_Anon", "Pss_Shmem": summed over
the tree they count each shared page once) and the number of open descriptors, and the anonymous memory by the
allocator that holds it (see REGIONS). Per page, through the engine's DevTools server: the JavaScript heap and the
DOM's size.
"""

import os
import re

# Anonymous memory by region. The engine reserves large address ranges and commits pieces of them: 4 GiB cages
# for the script heap (V8) and for the collected heap of the DOM and layout (Oilpan), 16 GiB pools for its
# PartitionAlloc. Runs of adjacent anonymous mappings are grouped and named by their span; glibc's thread arenas
# are 64 MiB-aligned runs, and thread stacks and other mappings land with them.
REGIONS = ("glibc heap", "glibc arenas, stacks, mappings", "engine heaps (4 GiB cages)", "PartitionAlloc pools",
           "libraries' data")
MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$")


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def kind_of(pid, root):
    if pid == root:
        return "browser"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            # The engine rewrites its helpers' command lines into one space-separated string.
            args = cmdline.read().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    for arg in args:
        if arg.startswith(b"--type="):
            kind = arg[len(b"--type="):].decode()
            if kind == "utility":
                for other in args:
                    if other.startswith(b"--utility-sub-type="):
                        return "utility " + other.split(b"=", 1)[1].decode().rsplit(".", 1)[-1]
            return {"gpu-process": "gpu"}.get(kind, kind)
    return os.path.basename(args[0].decode(errors="replace")) if args and args[0] else "other"


def rollup_kib(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    fields[parts[0][:-1]] = int(parts[1])
    except OSError:
        pass
    return fields


def anonymous_regions(pid):
    """KiB of anonymous memory per region of REGIONS."""
    mappings = []
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                match = MAPPING.match(line)
                if match:
                    mappings.append([int(match[1], 16), int(match[2], 16), match[4].strip(), 0])
                elif line.startswith("Anonymous:") and mappings:
                    mappings[-1][3] = int(line.split()[1])
    except OSError:
        return {}
    regions = dict.fromkeys(REGIONS, 0)
    i = 0
    while i < len(mappings):
        start, end, name, anonymous = mappings[i]
        i += 1
        if name:
            regions["glibc heap" if name == "[heap]" else "libraries' data" if name.startswith("/") else
                    "glibc arenas, stacks, mappings"] += anonymous
            continue
        while i < len(mappings) and not mappings[i][2] and mappings[i][0] == end:
            end = mappings[i][1]
            anonymous += mappings[i][3]
            i += 1
        span = end - start
        regions["PartitionAlloc pools" if span >= 8 << 30 else "engine heaps (4 GiB cages)" if span >= 1 << 30
                else "glibc arenas, stacks, mappings"] += anonymous
    return regions


def format_regions(rows):
    """One line per browser and renderer process: its anonymous memory by region, in MiB."""
    lines = []
    for name, row in by_kind(rows):
        if row["kind"] in ("browser", "renderer"):
            regions = anonymous_regions(row["pid"])
            lines.append(f"  {name:<12} " + ", ".join(f"{key} {value / 1024:.1f}" for key, value in regions.items()))
    return "\n".join(lines)


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def breakdown(root):
    """One record per live process of the tree: pid, kind, pss, anon, shmem (KiB) and fds."""
    rows = []
    for pid in process_tree(root):
        fields = rollup_kib(pid)
        if not fields:
            continue
        rows.append({"pid": pid, "kind": kind_of(pid, root), "pss": fields.get("Pss", 0),
                     "anon": fields.get("Pss_Anon", 0), "shmem": fields.get("Pss_Shmem", 0),
                     "fds": descriptors(pid)})
    return rows


def totals(rows):
    return {key: sum(r[key] for r in rows) for key in ("pss", "anon", "shmem", "fds")}


def by_kind(rows):
    """Kinds in a stable order, numbered when there is more than one (renderer 1, renderer 2...)."""
    order = ["browser", "zygote", "gpu", "renderer"]
    rows = sorted(rows, key=lambda r: (order.index(r["kind"]) if r["kind"] in order else len(order), r["kind"],
                                       r["pid"]))
    seen = {}
    out = []
    for row in rows:
        seen[row["kind"]] = seen.get(row["kind"], 0) + 1
        out.append((f"{row['kind']} {seen[row['kind']]}" if sum(r["kind"] == row["kind"] for r in rows) > 1
                    else row["kind"], row))
    return out


def print_breakdown(rows, title, out=None):
    lines = [f"{title}: {len(rows)} processes"]
    lines.append(f"  {'process':<22} {'PSS MiB':>8} {'anon':>7} {'shmem':>7} {'fds':>5}")
    for name, row in by_kind(rows):
        lines.append(f"  {name:<22} {row['pss'] / 1024:8.1f} {row['anon'] / 1024:7.1f} {row['shmem'] / 1024:7.1f}"
                     f" {row['fds']:5d}")
    total = totals(rows)
    lines.append(f"  {'total':<22} {total['pss'] / 1024:8.1f} {total['anon'] / 1024:7.1f} "
                 f"{total['shmem'] / 1024:7.1f} {total['fds']:5d}")
    print("\n".join(lines), file=out, flush=True)


def load_average():
    with open("/proc/loadavg") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def page_memory(program, collect=False):
    """The JavaScript heap and DOM size of every page the program shows, through DevTools, as (url, text) pairs;
    with `collect`, after a forced garbage collection in each page."""
    pages = []
    for target in program.app.devtools.targets():
        if target.get("type") != "page":
            continue
        try:
            page = program.app.devtools.page(lambda t, tid=target["id"]: t.get("id") == tid, 5, "page")
            if collect:
                page.call("HeapProfiler.collectGarbage")
            heap = page.call("Runtime.getHeapUsage")
            dom = page.call("Memory.getDOMCounters")
            page.close()
        except Exception as error:  # noqa: BLE001 - a page that went away while being read
            pages.append((target.get("url", "?"), f"unreadable: {error}"))
            continue
        pages.append((target.get("url", "?"), f"JS heap {heap.get('usedSize', 0) / 1048576:.1f} of "
                                               f"{heap.get('totalSize', 0) / 1048576:.1f} MiB, "
                                               f"{dom.get('nodes', '?')} nodes, "
                                               f"{dom.get('jsEventListeners', '?')} listeners"))
    return pages


def format_pages(pages):
    return "\n".join(f"  {url[:70]:<70} {text}" for url, text in pages)
