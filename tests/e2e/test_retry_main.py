"""retry_main_window from a local window reloads a hidden "main" with the console start URL and leaves it hidden."""

import sys

from orvane_e2e import x11
from orvane_e2e.program import CONSOLE_START_URL, START_PATH, listen_script, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until


def check_setup(program):
    program.wait_handed_over()
    program.page = program.bridge_page()


def check_retry_reloads_hidden_main(program):
    main = program.main_page()
    main.evaluate("history.replaceState(null, '', '/elsewhere'); true")
    x11.request_close(x11.wait_visible_count("^Orvane$", 1)[0])
    x11.wait_visible_count("^Orvane$", 0)
    program.page.evaluate(listen_script("orvane://main-ready", "__ready"))
    requests = program.service.paths().count(START_PATH)
    expect_equal(program.page.invoke("retry_main_window"), ("ok", None), "retry")
    program.wait_main_url(main, CONSOLE_START_URL)
    wait_until(lambda: program.service.paths().count(START_PATH) > requests, 10, message="a new start page request")
    wait_until(lambda: program.page.evaluate("window.__ready.length") == 1, 10, message="main-ready")
    expect_equal(x11.visible_windows("^Orvane$"), [], "visible main windows")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
