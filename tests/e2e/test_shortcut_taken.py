"""With Ctrl+Shift+Z held by another program, start-up still succeeds and Ctrl+Shift+Space alone toggles the
floating window."""

import ctypes
import sys

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.testing import expect_equal, run_checks


class OtherProgramGrab(x11.KeyPresses):
    """Another X client holding Ctrl+Shift+Z, as a different application would; it reads the presses it gets."""

    def __init__(self):
        xlib = x11.load_xlib()
        xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_int]
        super().__init__(xlib, xlib.XOpenDisplay(None))
        root = xlib.XDefaultRootWindow(self.display)
        xlib.XGrabKey(self.display, self.keycode("z"), 4 | 1, root, 1, 1, 1)  # ControlMask|ShiftMask, async modes
        xlib.XSync(self.display, 0)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def check_start_up_succeeds(program):
    program.wait_handed_over()
    assert program.app.running()


def check_ctrl_shift_space_alone_toggles(program):
    x11.key("ctrl+shift+space")
    x11.wait_visible_count("^MOXEN$", 1)
    x11.key("ctrl+shift+space")
    x11.wait_visible_count("^MOXEN$", 0)


def check_ctrl_shift_z_stays_with_the_other_program(program):
    x11.key("ctrl+shift+z")
    program.grab.wait_keys(["z"])  # the press went to the program that holds it
    expect_equal(x11.visible_windows("^MOXEN$"), [], "visible floating windows")


def main():
    grab = OtherProgramGrab()
    try:
        with Program(sys.argv[1]) as program:
            program.grab = grab
            failed = run_checks(globals(), program)
            if failed:
                print(program.app.output()[-6000:])
            return failed
    finally:
        grab.close()


if __name__ == "__main__":
    sys.exit(main())
