"""Without a runtime folder the running copy listens in a folder of the user's own in the temporary folder: a second
start reaches it there, and a socket that another user put at the shared place in /tmp first changes nothing."""

import os
import stat
import subprocess
import sys

from orvane_e2e.app import CONSOLE_ORIGIN
from orvane_e2e.program import run_program_checks
from orvane_e2e.testing import end_process, expect_equal

NAME = f"app.veldaro.orvane.desktop-{os.getuid()}"
TEMPORARY = os.path.realpath(os.environ.get("TMPDIR") or "/tmp")
FOLDER = os.path.join(TEMPORARY, NAME)
NO_RUNTIME_FOLDER = {"XDG_RUNTIME_DIR": ""}
NOBODY = 65534

# Listens at a path as another user and, when its input closes, tells how many connections it took.
PLANTER = """
import select, socket, sys
listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen(8)
print("listening", flush=True)
taken = 0
while True:
    ready, _, _ = select.select([listener, sys.stdin], [], [])
    if sys.stdin in ready:
        break
    listener.accept()[0].close()
    taken += 1
print(taken, flush=True)
"""


def check_the_socket_is_in_a_private_folder(program):
    program.wait_handed_over()
    info = os.lstat(FOLDER)
    assert stat.S_ISDIR(info.st_mode), f"{FOLDER} is not a folder"
    expect_equal(stat.S_IMODE(info.st_mode), 0o700, f"mode of {FOLDER}")
    expect_equal(info.st_uid, os.getuid(), f"owner of {FOLDER}")
    assert stat.S_ISSOCK(os.lstat(os.path.join(FOLDER, f"{NAME}.sock")).st_mode), os.listdir(FOLDER)


def check_a_second_start_reaches_the_running_copy(program):
    main = program.main_page()
    code, _, output = program.app.second_start(["orvane://open?tab=mail"], env=NO_RUNTIME_FOLDER)
    expect_equal(code, 0, f"exit code of the second start ({output[-1500:]})")
    program.wait_main_url(main, CONSOLE_ORIGIN + "/orvane/mail?app=desktop", 30)


def main():
    # The sandbox's /tmp is its own tmpfs (mode 1777), shared by every user in it.
    planter = subprocess.Popen([sys.executable, "-c", PLANTER, os.path.join(TEMPORARY, f"{NAME}.sock")],
                               user=NOBODY, group=NOBODY, extra_groups=[], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    try:
        expect_equal(planter.stdout.readline().strip(), "listening", "the other user's socket")
        failed = run_program_checks(globals(), env=NO_RUNTIME_FOLDER)
        planter.stdin.close()
        taken = planter.stdout.readline().strip()
        if taken != "0":
            print(f"FAIL the other user's socket took {taken} connection(s)", flush=True)
            failed = 1
        return failed
    finally:
        end_process(planter)


if __name__ == "__main__":
    sys.exit(main())
