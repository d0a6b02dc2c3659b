"""Faults that keep the web engine from starting a renderer: its zygote (the process renderers are forked from)
killed, or a pids limit on that zygote, as a cgroup's pids.max or a user's process limit would set."""

import os
import signal

PIDS_HIERARCHY = "/sys/fs/cgroup/pids"


def children(pid):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(name))
    return found


def command_line(pid):
    """The command line as one text: the engine rewrites its helpers' titles, arguments joined by spaces."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def renderer_zygote(program_pid):
    """The zygote renderers are forked from: of the engine's two, the one without --no-zygote-sandbox."""
    for pid in children(program_pid):
        args = command_line(pid)
        if "--type=zygote" in args and "--no-zygote-sandbox" not in args:
            return pid
    raise AssertionError(f"no renderer zygote among the children of {program_pid}")


def kill_zygote(program_pid):
    zygote = renderer_zygote(program_pid)
    os.kill(zygote, signal.SIGKILL)
    return zygote


class PidsLimit:
    """Holds the renderer zygote in a cgroup of its own whose pids.max is its own one task, so each fork it tries
    fails, until `lift()`. The cgroup goes when the limit is lifted."""

    def __init__(self, program_pid):
        self.zygote = renderer_zygote(program_pid)
        self.group = os.path.join(PIDS_HIERARCHY, f"orvane-e2e-{os.getpid()}-{self.zygote}")
        with open(f"/proc/{self.zygote}/cgroup") as groups:
            self.home = next(line.split(":", 2)[2].strip() for line in groups if line.split(":")[1] == "pids")

    def __enter__(self):
        os.mkdir(self.group)
        self._write("pids.max", "1")
        self._write("cgroup.procs", str(self.zygote))
        return self

    def lift(self):
        if not os.path.isdir(self.group):
            return
        home = os.path.join(PIDS_HIERARCHY, self.home.lstrip("/"))
        with open(os.path.join(home, "cgroup.procs"), "w") as procs:
            procs.write(str(self.zygote))
        os.rmdir(self.group)

    def __exit__(self, *exc):
        self.lift()

    def _write(self, name, value):
        with open(os.path.join(self.group, name), "w") as control:
            control.write(value)
