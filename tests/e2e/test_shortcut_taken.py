"""With Ctrl+Shift+Z held by another program, start-up still succeeds and Ctrl+Shift+Space alone toggles the
floating window."""

import ctypes
import sys

from orvane_e2e import x11
from orvane_e2e.program import Program
from orvane_e2e.testing import expect_equal, run_checks


class OtherProgramGrab:
    """Another X client holding Ctrl+Shift+Z, as a different application would."""

    def __init__(self):
        self.xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XStringToKeysym.restype = ctypes.c_ulong
        self.xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_int]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(None)
        root = self.xlib.XDefaultRootWindow(self.display)
        keycode = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(b"z"))
        self.xlib.XGrabKey(self.display, keycode, 4 | 1, root, 1, 1, 1)  # ControlMask|ShiftMask, async modes
        self.xlib.XSync(self.display, 0)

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
    x11.xdotool("sleep", "0.7")
    expect_equal(x11.visible_windows("^MOXEN$"), [], "visible floating windows")


def main():
    grab = OtherProgramGrab()
    try:
        with Program(sys.argv[1]) as program:
            failed = run_checks(globals(), program)
            if failed:
                print(program.app.output()[-6000:])
            return failed
    finally:
        grab.close()


if __name__ == "__main__":
    sys.exit(main())
