"""Page commands through the real runtime: who may call what, the dispatcher's refusals and argument errors."""

import sys

from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.testing import expect_equal


def error_of(page, command, args=None):
    outcome, value = page.invoke(command, args)
    expect_equal(outcome, "error", f"{command} outcome (value {value!r})")
    return value


def check_setup(program):
    program.splash_page = program.keep_splash()


def check_console_page_may_listen_but_not_call_application_commands(program):
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    main = program.main_page()
    main.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    expect_equal(main.evaluate("window.__ORVANE__.listen('orvane://deep-link', () => {}).then(f => typeof f)"),
                 "function", "listen from the console")
    expect_equal(error_of(main, "bridge_status"), "Command bridge_status not allowed by ACL", "bridge_status")
    expect_equal(error_of(main, "plugin:updater|check"), "Command plugin:updater|check not allowed by ACL",
                 "updater check")
    expect_equal(error_of(main, "reveal_main_window"), "Command reveal_main_window not allowed by ACL", "reveal")
    expect_equal(error_of(main, "no_such_command"), "Command no_such_command not allowed by ACL",
                 "unknown application command from the console")


def check_local_splash_page_reaches_the_dispatcher(program):
    splash = program.splash_page
    outcome, status = splash.invoke("bridge_status")
    expect_equal(outcome, "ok", f"bridge_status ({status!r})")
    expect_equal((status["running"], status["tunnelId"], status["baseUrl"], status["allowedTargets"],
                  status["jobsCompleted"], status["lastError"], status["logs"]),
                 (False, None, None, [], 0, None, []), "initial bridge status")


NOT_FOUND = ["Bridge_status", "bridge_status ", " bridge_status", "BRIDGE_STATUS", "plugin:app|nope"]


def check_unknown_names_are_not_found(program):
    splash = program.splash_page
    for name in NOT_FOUND:
        text = error_of(splash, name)
        if name.startswith("plugin:"):
            assert name in text, text
        else:
            expect_equal(text, f"Command {name} not found", f"name {name[:40]!r}")


def args_error(key, command, detail):
    return f"invalid args `{key}` for command `{command}`: {detail}"


def check_argument_errors(program):
    splash = program.splash_page
    missing = [
        ("auth_store_set", {}, "value"),
        ("update_tray_status", {"other": "x"}, "tooltip"),
        ("open_console_route", {}, "route"),
        ("bridge_start", {"baseUrl": "https://api.orvane.test"}, "tunnelId"),
        ("bridge_start", {"baseUrl": "https://api.orvane.test", "allowedTargets": []}, "tunnelId"),
        ("open_detached_window", {"label": "a", "hashRoute": "#/bridge"}, "title"),
    ]
    for command, args, key in missing:
        expect_equal(error_of(splash, command, args),
                     args_error(key, command, f"command {command} missing required key {key}"), command)

    wrong_type = [
        ("auth_store_set", {"value": None}, "value"),
        ("auth_store_set", {"value": 1}, "value"),
        ("update_tray_status", {"tooltip": ["a"]}, "tooltip"),
        ("open_console_route", {"route": {"path": "/"}}, "route"),
        ("bridge_start", {"baseUrl": "https://api.orvane.test", "tunnelId": "t", "connectorToken": "c",
                          "allowedTargets": "http://127.0.0.1:1"}, "allowedTargets"),
        ("bridge_start", {"baseUrl": "https://api.orvane.test", "tunnelId": "t", "connectorToken": "c",
                          "allowedTargets": ["a", 2]}, "allowedTargets"),
    ]
    for command, args, key in wrong_type:
        text = error_of(splash, command, args)
        prefix = args_error(key, command, "")
        assert text.startswith(prefix) and len(text) > len(prefix), f"{command}: {text!r}"
        assert "missing required key" not in text, text

    expect_equal(splash.evaluate(
        "window.__ORVANE__.invoke('auth_store_set', new Uint8Array([1, 2, 3])).then(() => 'resolved', e => e)"),
        args_error("value", "auth_store_set",
                   "command auth_store_set expected a value for key value but the IPC call used a bytes payload"),
        "bytes payload")
    outcome, status = splash.invoke("bridge_status")
    expect_equal((outcome, status["running"]), ("ok", False), "bridge untouched by the refused starts")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
