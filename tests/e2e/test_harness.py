"""The sandbox itself: host names, TLS trust for Qt WebEngine, the DevTools endpoint and the tray host,
shown with a minimal web-view program that uses the tray service."""

import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_START_URL, App, is_main
from orvane_e2e.standin import StandInService
from orvane_e2e.testing import run_checks, wait_until


def check_console_page_loads_over_trusted_tls(app, service):
    page = app.devtools.page(is_main, 60, "console page")
    text = page.wait_for("document.getElementById('path') && document.getElementById('path').textContent")
    assert text == "/orvane/workspace?app=desktop", text
    service.wait_for_path("/orvane/workspace?app=desktop")
    assert page.evaluate("location.protocol") == "https:"


def check_left_click_is_reported_once(app, service):
    wait_until(lambda: "tray-available:1" in app.output(), 20, message="the tray host")
    x11.click_tray(1)
    wait_until(lambda: "left-click" in app.output(), 10, message="left-click")
    assert app.output().count("left-click") == 1, app.output()


def check_menu_opens_on_right_click_and_skips_disabled_items(app, service):
    x11.choose_tray_menu_item(1)
    wait_until(lambda: "menu:first" in app.output(), 10, message="menu:first")
    x11.choose_tray_menu_item(2)  # the disabled item is skipped
    wait_until(lambda: "menu:quit" in app.output(), 10, message="menu:quit")
    assert app.wait_exit(20) == 0
    assert "menu:off" not in app.output()
    assert "left-click" not in app.output().split("menu:first")[1], "a right click counted as a left click"


def main():
    with StandInService() as service, App(sys.argv[1], [CONSOLE_START_URL], log_name="probe") as app:
        failed = run_checks(globals(), app, service)
        if failed:
            print("---- program output ----\n" + app.output()[-4000:])
        return failed


if __name__ == "__main__":
    sys.exit(main())
