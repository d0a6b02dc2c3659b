"""Bad input on the page-to-native channel never crashes the program: every malformed invoke is rejected or
dropped and the runtime keeps answering."""

import json
import sys

from orvane_e2e.app import CONSOLE_HOST
from orvane_e2e.program import run_program_checks
from orvane_e2e.testing import expect_equal

# Raw QWebChannel protocol on the page's transport: an "init" request tells the index of the native object's
# invoke method; replies addressed to the document "e2e" are collected from the broadcast response signal.
RAW_CLIENT = """
(() => new Promise((resolve, reject) => {
    const transport = qt.webChannelTransport;
    const original = transport.onmessage;
    window.__rawReplies = [];
    transport.onmessage = (event) => {
        let message = null;
        try { message = JSON.parse(event.data); } catch (e) {}
        if (message && message.id === 990001) {
            const methods = message.data.orvane.methods;
            window.__rawInvoke = methods.find((m) => m[0] === 'invoke')[1];
            resolve(true);
            return;
        }
        if (message && message.type === 1 && Array.isArray(message.args) && message.args[0] === 'e2e') {
            window.__rawReplies.push({id: message.args[1], ok: message.args[2], text: message.args[3]});
        }
        try { original.call(transport, event); } catch (e) {}
    };
    window.__rawSend = (args) => transport.send(JSON.stringify(
        {type: 6, object: 'orvane', method: window.__rawInvoke, args: args, id: 990002}));
    transport.send(JSON.stringify({type: 3, id: 990001}));
    setTimeout(() => reject('no init reply'), 10000);
}))()
"""


def check_setup(program):
    program.wait_handed_over()
    program.page = program.bridge_page()


def check_runtime_level_bad_calls_are_rejected(program):
    page = program.page
    cases = {
        "number as name": "window.__ORVANE__.invoke(5)",
        "null as name": "window.__ORVANE__.invoke(null)",
        "cyclic args": "(() => { const a = {}; a.self = a; return window.__ORVANE__.invoke('bridge_status', a); })()",
        "huge name": "window.__ORVANE__.invoke('n'.repeat(5 * 1024 * 1024))",
        "array args": "window.__ORVANE__.invoke('bridge_status', [1, 2])",
        "string args": "window.__ORVANE__.invoke('update_tray_status', 'tooltip')",
    }
    # A huge argument may be accepted or refused; it must not take the program down.
    page.evaluate("window.__ORVANE__.invoke('update_tray_status', {tooltip: 't'.repeat(5 * 1024 * 1024)})"
                  ".then(() => true, () => true)", 60)
    for name, script in cases.items():
        outcome = page.evaluate(f"({script}).then(v => ['resolved', v], e => ['rejected', String(e)])", 60)
        expect_equal(outcome[0], "rejected", f"{name} (got {str(outcome)[:200]})")
    assert program.app.running()


# Arguments the native JSON reader refuses as a whole (nesting past its depth limit, a lone surrogate escape):
# the call is still answered, with an argument error, and the body never runs.
UNREADABLE = {
    "deep args": ("window.__ORVANE__.invoke('update_tray_status', "
                  "{tooltip: JSON.parse('['.repeat(5000) + ']'.repeat(5000))})",
                  "invalid args for command `update_tray_status`: message nested too deeply"),
    "lone surrogate": ("window.__ORVANE__.invoke('open_console_route', {route: '/a\\ud800b'})",
                       "invalid args for command `open_console_route`: message is not valid JSON"),
}


def console_requests(program):
    """What was asked of the console host; the Local Bridge page's own calls to the service come at their own
    moments and are none of these checks' business."""
    return [r.path for r in list(program.service.requests) if r.host.split(":")[0] == CONSOLE_HOST]


def check_unreadable_arguments_are_refused(program):
    page = program.page
    console_before = console_requests(program)
    for name, (script, text) in UNREADABLE.items():
        outcome = page.evaluate(f"({script}).then(v => ['resolved', v], e => ['rejected', String(e)])", 60)
        expect_equal(outcome, ["rejected", text], name)
    expect_equal(page.invoke("plugin:app|version"), ("ok", "1.11.0"), "a call after the unreadable ones")
    expect_equal(console_requests(program), console_before, "console requests caused by the refused calls")
    assert program.app.running()


def check_raw_channel_messages_are_rejected_or_dropped(program):
    page = program.page
    page.evaluate(RAW_CLIENT)
    messages = [
        "not json",
        "",
        "[]",
        "{}",
        json.dumps({"cmd": "bridge_status"}),
        json.dumps({"callback": 901}),
        json.dumps({"cmd": 7, "callback": 902, "payload": {}}),
        json.dumps({"cmd": "bridge_status", "callback": "903", "payload": {}}),
        json.dumps({"cmd": "bridge_status", "callback": -1, "payload": {}}),
        json.dumps({"cmd": "bridge_status", "callback": 904, "payload": [1]}),
        json.dumps({"cmd": "auth_store_set", "callback": 905, "payload": None, "bytes": "yes"}),
        json.dumps({"cmd": "no_such_command", "callback": 906, "payload": {}}),
        json.dumps({"cmd": "x" * 100000, "callback": 907, "payload": {}}),
        json.dumps({"cmd": "update_tray_status", "callback": 908, "payload": {"tooltip": "\u0000\ud7ff" * 1000}}),
        '{"cmd": "bridge_status", "callback": 909, "payload": {"a": ' + "[" * 100000 + "]" * 100000 + "}}",
        '{"cmd": "bridge_status", "callback": 910, "payload": {}, "cmd": "bridge_stop"}',
        "\udcff not utf-8",
    ]
    page.evaluate("(msgs => { for (const m of msgs) window.__rawSend(['e2e', m]); return true; })(%s)"
                  % json.dumps(messages, ensure_ascii=True))
    page.evaluate("[[123, 456], [], [null, null], ['e2e'], ['e2e', {}], ['e2e', 'x', 'extra']]"
                  ".forEach(a => window.__rawSend(a)); true")
    for garbage in ("not json", "{}", json.dumps({"type": 6, "object": "orvane", "method": 99999, "args": []}),
                    json.dumps({"type": 6, "object": "nothing", "method": 0, "args": []})):
        page.evaluate("qt.webChannelTransport.send(%s); true" % json.dumps(garbage))
    page.wait_for("window.__rawReplies.some(r => r.id === 906)", 20)
    replies = {r["id"]: r for r in page.evaluate("window.__rawReplies")}
    expect_equal(replies[906]["ok"], False, "unknown name rejected")
    expect_equal(json.loads(replies[906]["text"]), "Command no_such_command not found", "unknown name text")
    for callback in (902, 904, 907):
        if callback in replies:
            expect_equal(replies[callback]["ok"], False, f"message {callback} rejected")
    assert program.app.running()


def check_the_runtime_still_answers(program):
    page = program.page
    page.evaluate("window.__beforeReload = true; location.reload(); true")
    fresh = program.app.local("/bridge")
    fresh.wait_for("!window.__beforeReload && document.readyState === 'complete' && !!window.__ORVANE__")
    expect_equal(fresh.invoke("plugin:app|version"), ("ok", "1.11.0"), "version after the bad input")
    expect_equal(fresh.invoke("bridge_status")[0], "ok", "dispatcher after the bad input")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
