"""A page whose renderer ends comes back by itself, however often that happens, without looping: a splash page that
ends while "main" loads comes back and still hands over; a page whose renderer ends three times within a minute
gives way to the program's own page that says it stopped, whose "Try Again" loads it again, in a local window and in
"main"; a splash window that gives up shows "main" instead."""

import sys

from orvane_e2e import ui, x11
from orvane_e2e.app import CONSOLE_ORIGIN, is_local, is_main, is_splash
from orvane_e2e.page_back import answers_an_event_round_trip, back, end_renderer
from orvane_e2e.program import START_PATH, Program
from orvane_e2e.testing import expect_equal, run_checks, wait_until

STOPPED = "orvane-app://orvane.localhost/page-stopped"


def page_of(program, shows, timeout=30.0):
    """The page of the one window whose target `shows` matches: a window gets a new page when its renderer ends."""
    return program.app.devtools.page(shows, timeout, "the window's page")


def is_stopped(target):
    return target.get("url") == STOPPED


def stopped_page(program, timeout=30.0):
    def shown():
        try:
            page = page_of(program, is_stopped, 5)
            if "This page stopped" in ui.text(page):
                return page
            page.close()
        except Exception:  # noqa: BLE001 - not there yet
            pass
        return None

    return wait_until(shown, timeout, interval=0.2, message="the stopped page")


def end_three_times(program, shows):
    """Two ends bring the page back; the third within the minute shows the stopped page, with nothing reloaded."""
    for _ in range(2):
        end_renderer(program, shows)
        back(program, shows)
    end_renderer(program, shows)
    page = stopped_page(program)
    expect_equal(page.evaluate("document.querySelector('#retry').textContent"), "Try Again", "the button")
    # The program's own page runs no script of its own: it has no power over the window beyond its link.
    expect_equal(page.evaluate("document.scripts.length"), 0, "scripts on the stopped page")
    return page


# With the start page held back: the splash is up and "main" still loading.
def check_a_splash_page_that_ends_comes_back_and_hands_over(program):
    program.app.splash()
    assert program.start_page_requested.wait(30), "main never asked for its page"
    end_renderer(program, is_splash)
    back(program, is_splash)
    program.start_page_released.set()
    program.wait_handed_over()
    main = program.main_page()
    main.wait_for("document.readyState === 'complete'")
    expect_equal(main.evaluate("document.getElementById('path').textContent"), START_PATH, "main's page")


def check_three_ends_in_a_local_window_show_the_stopped_page_whose_button_works(program):
    program.bridge_page()
    page = end_three_times(program, is_local("/bridge"))
    x11.wait_visible_count("^Orvane Local Bridge$", 1)
    ui.click(page, "#retry")
    bridge = back(program, is_local("/bridge"))
    expect_equal(bridge.evaluate("location.hash"), "#/bridge", "the page the button loaded")
    expect_equal(bridge.invoke("bridge_status")[1]["running"], False, "bridge_status from the page back")
    ui.wait_text(bridge, "Local Bridge: Stopped")


def check_three_ends_in_main_show_the_stopped_page_whose_button_works(program):
    page = end_three_times(program, is_main)
    x11.wait_visible_count("^Orvane$", 1)
    ui.click(page, "#retry")
    main = back(program, is_main)
    expect_equal(main.evaluate("location.href"), CONSOLE_ORIGIN + START_PATH, "the page the button loaded")
    answers_an_event_round_trip(main, "main")


# A program of its own: its splash window keeps a local page without the hand-over's timers, so only the end of its
# renderer can bring "main" forward.
def check_a_splash_window_that_gives_up_shows_main(program):
    program.keep_splash()
    program.start_page_released.set()
    main = program.main_page()
    main.wait_for("document.readyState === 'complete'")
    x11.wait_visible_count("^Orvane$", 1)  # the splash window; "main" stays hidden
    for _ in range(2):
        end_renderer(program, is_local("/bridge"))
        back(program, is_local("/bridge"))
    end_renderer(program, is_local("/bridge"))
    program.app.devtools.wait_gone(lambda t: is_local("/bridge")(t) or is_stopped(t), 30)
    main.wait_for("document.visibilityState === 'visible'")
    x11.wait_visible_count("^Orvane$", 1)


def main(executable):
    failed = 0
    last = "check_a_splash_window_that_gives_up_shows_main"
    first = {name: value for name, value in globals().items() if name != last}
    second = {last: globals()[last]}
    for checks, options in ((first, {"hold_start_page": True}), (second, {"hold_start_page": True})):
        with Program(executable, **options) as program:
            if run_checks(checks, program):
                failed = 1
                print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
