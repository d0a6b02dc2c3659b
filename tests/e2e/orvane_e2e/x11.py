"""The window system as a user sees it, through xdotool and xwininfo."""

import ctypes
import re
import subprocess
import time

from .testing import deadline_after, wait_until


def xdotool(*args, check=True):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)
    if check and done.returncode not in (0, 1):
        raise AssertionError(f"xdotool {args}: {done.stderr}")
    return done.stdout.split()


def visible_windows(name):
    """Ids of mapped windows whose title matches the regular expression `name`."""
    return xdotool("search", "--onlyvisible", "--name", name, check=False)


def wait_visible_count(name, count, timeout=20.0):
    deadline = deadline_after(timeout)
    found = []
    while time.monotonic() < deadline:
        found = visible_windows(name)
        if len(found) == count:
            return found
        time.sleep(0.1)
    raise AssertionError(f"expected {count} visible windows named {name!r}, found {len(found)}")


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                         timeout=10).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def key(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=20)


def tray_icons():
    """Windows embedded in the tray host, as (id, x, y, width, height) in root coordinates."""
    trayers = xdotool("search", "--class", "trayer", check=False)
    icons = []
    for parent in trayers:
        tree = subprocess.run(["xwininfo", "-children", "-id", parent], capture_output=True, text=True,
                              timeout=10).stdout
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)", tree,
                                 re.MULTILINE):
            window, width, height = match.group(1), int(match.group(2)), int(match.group(3))
            if width > 1 and height > 1:
                icons.append((window, int(match.group(6)), int(match.group(7)), width, height))
    return icons


def tray_icon(timeout=30.0):
    """The first icon in the tray host, waiting for it to be embedded."""
    deadline = deadline_after(timeout)
    while time.monotonic() < deadline:
        icons = tray_icons()
        if icons:
            return icons[0]
        time.sleep(0.1)
    raise AssertionError("no icon in the tray host")


def click_tray(button, icon=None):
    _, x, y, width, height = icon or tray_icon()
    xdotool("mousemove", str(x + width // 2), str(y + height // 2))
    xdotool("click", str(button))


def open_tray_menu(icon=None, timeout=10.0, ignore="^Orvane$"):
    """Opens the tray menu with a right click; returns its windows (new visible windows, those titled like
    `ignore` aside) and the deadline left for using it."""
    before = set(visible_windows("")) | set(visible_windows(ignore))
    deadline = deadline_after(timeout)
    menu = set()
    while time.monotonic() < deadline and not menu:
        # Right after a menu closes, Qt may still be releasing its grab and drop the press; click again.
        click_tray(3, icon)
        retry_at = time.monotonic() + 1.5
        while time.monotonic() < min(retry_at, deadline) and not menu:
            menu = set(visible_windows("")) - before - set(visible_windows(ignore))
            time.sleep(0.05)
    if not menu:
        raise AssertionError(f"the tray menu did not open ({sorted(before)} -> {visible_windows('')})")
    return menu, deadline


def wait_gone(windows, deadline, what="windows"):
    while set(windows) & set(visible_windows("")):
        if time.monotonic() >= deadline:
            raise AssertionError(f"the {what} stayed open")
        time.sleep(0.05)


def choose_tray_menu_item(position, icon=None, timeout=10.0):
    """Opens the tray menu with a right click and activates the item at `position` (1-based, enabled items)
    with the keyboard, as a user without a mouse would."""
    menu, deadline = open_tray_menu(icon, timeout)
    xdotool("key", *(["Down"] * position), "Return")
    while time.monotonic() < deadline and menu & set(visible_windows("")):
        time.sleep(0.05)


def load_xlib():
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return xlib


KEY_PRESS, MAP_NOTIFY = 2, 19


class XEvent(ctypes.Structure):
    """The head of an XEvent as far as a key event goes (XKeyEvent on LP64), padded to the union's size."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int), ("pad", ctypes.c_long * 12)]


class KeyPresses:
    """Key presses that reach an X client of the test's own, read from its connection."""

    def __init__(self, xlib, display):
        self.xlib, self.display = xlib, display
        self.presses = []  # key codes, in order
        self.mapped = False

    def keycode(self, name):
        return self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(name.encode()))

    def read(self):
        event = XEvent()
        while self.xlib.XPending(self.display):
            self.xlib.XNextEvent(self.display, ctypes.byref(event))
            if event.type == KEY_PRESS:
                self.presses.append(event.keycode)
            elif event.type == MAP_NOTIFY:
                self.mapped = True
        return self.presses

    def wait_keys(self, names, timeout=20.0):
        """Waits until a press of each key in `names` (letters, in order, modifiers aside) has arrived."""
        wanted = [self.keycode(name) for name in names]
        def arrived():
            seen = [code for code in self.read() if code in wanted]
            return seen[:len(wanted)] == wanted
        wait_until(arrived, timeout, interval=0.02, message=f"presses of {names} at the test's own X client")


class KeyWitness(KeyPresses):
    """A small window of the test's own that holds the keyboard focus. A key press that reaches it was grabbed
    by no other client: a passive key grab takes the press before the focused window would get it."""

    def __init__(self):
        xlib = load_xlib()
        display = xlib.XOpenDisplay(None)
        if not display:
            raise AssertionError("cannot open the X display")
        super().__init__(xlib, display)
        self.window = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0)
        xlib.XSelectInput(display, self.window, 1 | (1 << 17))  # KeyPressMask | StructureNotifyMask
        xlib.XMapRaised(display, self.window)
        xlib.XFlush(display)
        wait_until(lambda: self.read() is not None and self.mapped, 20, interval=0.02, message="the witness mapped")
        xlib.XSetInputFocus(display, self.window, 2, 0)  # RevertToParent, CurrentTime
        xlib.XSync(display, 0)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.xlib.XDestroyWindow(self.display, self.window)
        self.xlib.XCloseDisplay(self.display)


def request_close(window):
    """Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
    xlib = load_xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window, 0) if isinstance(window, str) else window
        event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, event.window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


class XImage(ctypes.Structure):
    """The head of Xlib's XImage, up to its pixel layout."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def window_pixels(window):
    """What the X server shows of a window: (width, height, RGBA bytes), or None when the window is gone (the
    toolkit may replace a window's X window as its content changes)."""
    xlib = load_xlib()
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    try:
        _, _, width, height = geometry(window)
    except KeyError:  # xdotool found no such window
        return None
    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    # Xlib's own handler ends the process on the error a vanished window gives.
    ignore = handler_type(lambda display, event: 0)
    previous = xlib.XSetErrorHandler(ctypes.cast(ignore, ctypes.c_void_p))
    try:
        image = xlib.XGetImage(display, int(window, 0), 0, 0, width, height, (1 << 64) - 1, 2)  # ZPixmap
        if not image:
            return None
        try:
            head = image.contents
            if head.bits_per_pixel != 32 or head.byte_order != 0:
                raise AssertionError(f"an image of {head.bits_per_pixel} bits per pixel, byte order {head.byte_order}")
            width, height, stride = head.width, head.height, head.bytes_per_line
            raw = ctypes.string_at(head.data, stride * height)
        finally:
            xlib.XDestroyImage(image)
    finally:
        xlib.XCloseDisplay(display)
        xlib.XSetErrorHandler(previous)
    # Lines of blue, green, red and an unused byte, as a 24-bit visual keeps them in LSB first order.
    pixels = bytearray(width * height * 4)
    for y in range(height):
        line = raw[y * stride:y * stride + width * 4]
        out = pixels[y * width * 4:(y + 1) * width * 4]
        out[0::4], out[1::4], out[2::4], out[3::4] = line[2::4], line[1::4], line[0::4], b"\xff" * width
        pixels[y * width * 4:(y + 1) * width * 4] = out
    return width, height, bytes(pixels)

