"""What a console page sends is bounded: a message over 16 MiB is refused unread, with a text that names the bound,
whether the page runtime would send it or the page posts it to the engine's channel itself, and the local page's
calls are answered afterwards; a message at the bound is read and answered whole. A big event reaches each of its
listeners whole and before a later event, and its emit settles once it has; the characters the runtime escapes and
the pieces it cuts on the way in, and the pieces on the way out, leave every character as it was."""

import json
import sys

from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.testing import expect_equal

BOUND = 16 * 1024 * 1024
TOO_LARGE = "message too large: a page may send at most 16 MiB (16777216 bytes) in one message"

# Raw web channel protocol on the page's transport (as a page that bypasses the runtime would use it): the "init"
# reply tells the index of the native object's invoke method; replies to the document "raw" are collected.
RAW_CLIENT = """(() => new Promise((resolve, reject) => {
    const transport = qt.webChannelTransport;
    const original = transport.onmessage;
    window.rawReplies = [];
    transport.onmessage = (event) => {
        let message = null;
        try { message = JSON.parse(event.data); } catch (e) {}
        if (message && message.id === 990001) {
            const invoke = message.data.orvane.methods.find((m) => m[0] === 'invoke')[1];
            window.rawSend = (text) => transport.send(JSON.stringify(
                {type: 6, object: 'orvane', method: invoke, args: ['raw', text], id: 990002}));
            resolve(true);
            return;
        }
        // The responses (document, call, ok, text); pieces and channel messages have three arguments.
        if (message && message.type === 1 && Array.isArray(message.args) && message.args.length === 4 &&
            message.args[0] === 'raw') {
            window.rawReplies.push({id: message.args[1], ok: message.args[2], text: message.args[3]});
        }
        original.call(transport, event);
    };
    transport.send(JSON.stringify({type: 3, id: 990001}));
    setTimeout(() => reject('no init reply'), 10000);
}))()"""


def outcome(page, script, timeout=120):
    return page.evaluate(f"({script}).then(v => ['answered', v], e => ['refused', String(e)])", timeout)


def expect_local_page_answers(program, after):
    expect_equal(program.local_page.invoke("plugin:app|version"), ("ok", "1.11.0"), f"a local call after {after}")


def check_setup(program):
    program.local_page = program.keep_splash()
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    program.console_page = program.main_page()
    program.console_page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")


def check_the_runtime_refuses_a_message_over_the_bound(program):
    page = program.console_page
    refusal = f"the call to `plugin:path|basename` was refused: {TOO_LARGE}"
    cases = {
        # Longer than the bound in UTF-16 units already.
        "ASCII over the bound": f"'a'.repeat({BOUND})",
        # Fewer units than the bound, more bytes: two bytes a character.
        "two-byte characters": f"'\\u00e9'.repeat({BOUND // 2 + 1})",
    }
    for name, path in cases.items():
        expect_equal(outcome(page, f"window.__ORVANE__.invoke('plugin:path|basename', {{path: {path}}})"),
                     ["refused", refusal], name)
    expect_local_page_answers(program, "the refused calls")
    # Just under the bound: read, run and answered, the answer as long as the argument.
    got = outcome(page, f"window.__ORVANE__.invoke('plugin:path|basename', {{path: 'b'.repeat({BOUND - 100})}})"
                  ".then(v => v.length === " + str(BOUND - 100) + " && /^b+$/.test(v))")
    expect_equal(got, ["answered", True], "a call just under the bound")


def check_a_big_event_reaches_every_listener_whole_and_in_order(program):
    page = program.console_page
    # Characters of one to four bytes, and the ones sent escaped, so that the pieces on the way in and on the way out
    # are cut next to each of them.
    heard = page.evaluate("""(async () => {
        const unit = 'a\\u00e9\\u20ac\\ud83d\\ude00"\\\\%\\n\\u0001%41';
        const big = unit.repeat(Math.ceil(5 * 1024 * 1024 / unit.length));
        const heard = [[], [], []];
        const stops = await Promise.all(heard.map((list) =>
            window.__ORVANE__.listen('bounds-big', (payload) => list.push(payload))));
        await window.__ORVANE__.emit('bounds-big', big);
        const atSettle = heard.map((list) => list.length);
        await window.__ORVANE__.emit('bounds-big', 'after');
        await new Promise((resolve) => setTimeout(resolve, 0));
        while (heard.some((list) => list.length < 2)) await new Promise((resolve) => setTimeout(resolve, 20));
        stops.forEach((stop) => stop());
        return {atSettle, whole: heard.map((list) => list[0] === big), then: heard.map((list) => list.slice(1))};
    })()""", 120)
    expect_equal(heard["atSettle"], [1, 1, 1], "listeners that had the big event when its emit settled")
    expect_equal(heard["whole"], [True, True, True], "the big event as each listener got it")
    expect_equal(heard["then"], [["after"]] * 3, "the events after the big one")
    expect_local_page_answers(program, "the big event")


def check_the_program_refuses_a_raw_message_over_the_bound(program):
    """Last: the raw messages name a document of their own, which the program takes for a new page."""
    page = program.console_page
    page.evaluate(RAW_CLIENT)

    def message(callback, length):
        head = json.dumps({"callback": callback, "cmd": "plugin:path|basename", "payload": {"path": ""}},
                          separators=(",", ":"))[:-3]
        return f"{json.dumps(head)} + 'r'.repeat({length - len(head) - 3}) + '\"}}}}'"

    page.evaluate(f"window.rawSend({message(990201, BOUND + 1)}); window.rawSend('x'.repeat({BOUND + 1}));"
                  f"window.rawSend({message(990202, BOUND)}); true", 120)
    page.wait_for("window.rawReplies.some((r) => r.id === 990202)", 120)
    replies = {r["id"]: r for r in page.evaluate("window.rawReplies.map((r) => ({id: r.id, ok: r.ok, "
                                                 "text: r.text.length > 1000 ? r.text.length : r.text}))")}
    expect_equal((replies[990201]["ok"], json.loads(replies[990201]["text"])),
                 (False, f"the call to `plugin:path|basename` was refused: {TOO_LARGE}"), "one byte over the bound")
    expect_equal(replies[990202]["ok"], True, "a raw message at the bound")
    expect_equal(sorted(replies), [990201, 990202], "replies (the unreadable message goes unanswered)")
    expect_local_page_answers(program, "the raw messages")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals()))
