"""A window whose page ends while no renderer can start (the engine's zygote held by a pids limit, or killed) waits
quietly: after its few tries it shows the toolkit's own notice in place of the page ("This page stopped", with
"Try Again" and "Quit") and loads nothing more by itself. Each Try Again is one more try; once renderers can start
again it brings the page back. Quit ends the program as the tray's Quit does.

Quiet is read from the log: every end is logged while they come this few, so one press of Try Again adds exactly
one line about an end, where a window that kept loading would have added more (or, past the log's limit, none)."""

import collections
import os
import sys

from orvane_e2e import ui, x11
from orvane_e2e.app import CONSOLE_ORIGIN, is_main
from orvane_e2e.page_back import back, end_renderer
from orvane_e2e.pictures import rgba_png
from orvane_e2e.program import START_PATH, Program
from orvane_e2e.renderer_start import PidsLimit, kill_zygote
from orvane_e2e.testing import expect_equal, run_checks, wait_until

WAITING = "window main: no renderer could be started for the page; waiting for Try Again"
ENDED = "window main: the page's renderer "
# The notice's background and its Try Again button.
BACKGROUND = (0x0B, 0x0B, 0x0D)
BUTTON = (0xF2, 0xF2, 0xF2)


def lines(program, text):
    return [line for line in program.app.output().splitlines() if text in line]


def wait_waiting(program, times):
    wait_until(lambda: len(lines(program, WAITING)) >= times, 60, message=f"main waiting ({times})")
    expect_equal(len(lines(program, WAITING)), times, "times main gave up")


def main_window():
    """The X window of "main", looked up each time: the toolkit may give a window a new one as its content changes."""
    return x11.wait_visible_count("^Orvane$", 1)[0]


def notice_drawn(name):
    """The notice fills the window: its background is what the window shows most, and its button is there. What
    the window showed is kept as <artifacts>/<name>.png."""
    shown = []

    def drawn():
        pixels = x11.window_pixels(main_window())
        if not pixels:
            return False
        shown[:] = [pixels]
        colours = collections.Counter(zip(pixels[2][0::4], pixels[2][1::4], pixels[2][2::4]))
        return colours.most_common(1)[0][0] == BACKGROUND and colours[BUTTON] > 200

    try:
        wait_until(drawn, 20, message="the notice in main's window")
    finally:
        if shown:
            os.makedirs(ui.ARTIFACTS, exist_ok=True)
            with open(os.path.join(ui.ARTIFACTS, name + ".png"), "wb") as out:
                out.write(rgba_png(*shown[0]))


def press(keys):
    x11.xdotool("windowfocus", "--sync", main_window())
    x11.key(keys)


def main_up(program):
    main = program.main_page()
    main.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")


def one_more_try(program, waited):
    """Try Again while renderers still cannot start: one try, one end, and the notice again."""
    ends = len(lines(program, ENDED))
    press("space")
    wait_waiting(program, waited + 1)
    expect_equal(len(lines(program, ENDED)) - ends, 1, "ends logged for one Try Again")
    notice_drawn(f"renderer-start-notice-{waited + 1}")


def check_a_window_waits_under_a_pids_limit_and_comes_back_once_it_is_lifted(program):
    main_up(program)
    with PidsLimit(program.app.process.pid) as limit:
        end_renderer(program, is_main)
        wait_waiting(program, 1)
        notice_drawn("renderer-start-notice")
        one_more_try(program, 1)
        limit.lift()
        press("space")
        main = back(program, is_main)
    expect_equal(main.evaluate("location.href"), CONSOLE_ORIGIN + START_PATH, "the page Try Again loaded")
    assert main.invoke("plugin:window|title")[0] == "ok", "the runtime of the page back"
    assert not [line for line in lines(program, ENDED) if "left out" in line], "renderer ends left out of the log"


def check_a_window_waits_with_the_zygote_gone_and_quit_ends_the_program(program):
    main_up(program)
    kill_zygote(program.app.process.pid)
    end_renderer(program, is_main)
    wait_waiting(program, 1)
    notice_drawn("renderer-start-notice-zygote")
    one_more_try(program, 1)
    press("Tab")
    press("space")
    expect_equal(program.app.wait_exit(30), 0, "exit code after Quit")


def main(executable):
    failed = 0
    for name, check in list(globals().items()):
        if name.startswith("check_"):
            with Program(executable) as program:
                if run_checks({name: check}, program):
                    failed = 1
                    print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
