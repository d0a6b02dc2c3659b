"""Big pictures through the real runtime: pictures up to 64 megapixels decode and larger ones are refused; the icons
of menu items and tray icons count toward the page's 256 MiB of pixels (an icon from an image shares its pixels, one
from bytes holds its own), and a refusal changes nothing; the pixels of a large image come back right, written away
from the event loop, so another page's call is answered while they are being written."""

import json
import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_START_URL
from orvane_e2e.calls import ok, refused
from orvane_e2e.pictures import pattern_png, png
from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.testing import expect_equal

OVER_BOUND = "this page's resources would take more than 256 MiB"
TOO_MANY_PIXELS = "invalid type for key bytes: expected an image of at most 64 megapixels"


def keep_bytes(page, name, data):
    """Keeps encoded bytes in the page as window[name], so calls can name them without sending them again."""
    page.evaluate(f"window.{name} = {json.dumps(list(data))}; true", timeout=60)


def invoke_with(page, command, args_script):
    """invoke() with arguments built in the page (they may name kept bytes); ("ok"|"error", value)."""
    outcome = page.evaluate(
        f"window.__ORVANE__.invoke({json.dumps(command)}, {args_script})"
        ".then(v => ({ok: true, v: v === undefined ? null : v}), e => ({ok: false, v: e}))", timeout=60)
    return ("ok" if outcome["ok"] else "error", outcome["v"])


def made_with(page, command, args_script):
    outcome, value = invoke_with(page, command, args_script)
    if outcome != "ok":
        raise AssertionError(f"{command} failed: {value!r}")
    return value


def check_setup(program):
    program.local_page = program.keep_splash()
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    program.console_page = program.main_page()
    program.console_page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    x11.tray_icon()


def check_pictures_up_to_64_megapixels_decode(program):
    page = program.console_page
    for width, height, fits in [(8000, 8000, True), (8192, 8192, True), (8192, 8193, False)]:
        keep_bytes(page, "sized", png(width, height))
        outcome, value = invoke_with(page, "plugin:image|from_bytes", "{bytes: window.sized}")
        if not fits:
            expect_equal((outcome, value), ("error", TOO_MANY_PIXELS), f"{width}x{height}")
            continue
        assert outcome == "ok", f"{width}x{height}: {value!r}"
        expect_equal(ok(page, "plugin:image|size", {"rid": value}), {"width": width, "height": height},
                     f"{width}x{height}")
        refused(page, "plugin:image|rgba", {"rid": value}, "more than 64 MiB of JSON")
        ok(page, "plugin:resources|close", {"rid": value})
    page.evaluate("delete window.sized; true")


def check_icons_count_toward_the_page_bound(program):
    page = program.console_page
    # Two pictures of about 124 MiB each leave no room for a third copy of their pixels.
    keep_bytes(page, "big", png(5700, 5700))
    first = made_with(page, "plugin:image|from_bytes", "{bytes: window.big}")
    second = made_with(page, "plugin:image|from_bytes", "{bytes: window.big}")
    expect_equal(invoke_with(page, "plugin:image|from_bytes", "{bytes: window.big}"), ("error", OVER_BOUND),
                 "a third picture")

    # Icons from the images share their pixels: as many as the page likes.
    menu, _ = ok(page, "plugin:menu|new", {"kind": "Menu", "options": {
        "items": [{"id": f"shared-{n}", "text": f"Shared {n}", "icon": first} for n in range(6)]}})
    item, _ = ok(page, "plugin:menu|new", {"kind": "Icon", "options": {"text": "Second", "icon": second}})
    tray, _ = ok(page, "plugin:tray|new", {"options": {"id": "shared-icon", "icon": first, "menu": [menu, "Menu"]}})
    ok(page, "plugin:menu|set_icon", {"rid": item, "icon": first})
    ok(page, "plugin:menu|set_icon", {"rid": item, "icon": second})

    # Icons from bytes hold pixels of their own; each is refused and leaves everything as it was.
    items_before = ok(page, "plugin:menu|items", {"rid": menu})
    icons_before = len(x11.tray_icons())
    for command, args in [
        ("plugin:menu|new", "{kind: 'Icon', options: {text: 'Own', icon: window.big}}"),
        ("plugin:menu|new", "{kind: 'Submenu', options: {text: 'Own', icon: window.big, items: []}}"),
        ("plugin:menu|append", f"{{rid: {menu}, items: [{{text: 'Own', icon: window.big}}]}}"),
        ("plugin:menu|set_icon", f"{{rid: {item}, icon: window.big}}"),
        ("plugin:tray|new", "{options: {id: 'own-icon', icon: window.big}}"),
        ("plugin:tray|set_icon", f"{{rid: {tray}, icon: window.big}}"),
    ]:
        expect_equal(invoke_with(page, command, args), ("error", OVER_BOUND), command)
    expect_equal(ok(page, "plugin:menu|items", {"rid": menu}), items_before, "the menu's items")
    expect_equal(ok(page, "plugin:tray|get_by_id", {"id": "own-icon"}), None, "no tray icon made")
    expect_equal(len(x11.tray_icons()), icons_before, "icons in the tray host")

    # Closing the images' ids does not free pixels that icons still show; each holder keeps them until it goes.
    for rid in (first, second):
        ok(page, "plugin:resources|close", {"rid": rid})
    expect_equal(invoke_with(page, "plugin:image|from_bytes", "{bytes: window.big}"), ("error", OVER_BOUND),
                 "pixels still held by the icons")
    ok(page, "plugin:resources|close", {"rid": item})
    made = made_with(page, "plugin:image|from_bytes", "{bytes: window.big}")  # the second picture's holder went
    # The ids of the menu's items (handed out by `items`) hold the first picture too.
    for holders in ([tray], [menu], [rid for rid, _, _ in items_before]):
        expect_equal(invoke_with(page, "plugin:image|from_bytes", "{bytes: window.big}"), ("error", OVER_BOUND),
                     f"the first picture still held before closing {holders}")
        for holder in holders:
            ok(page, "plugin:resources|close", {"rid": holder})
    # Now a tray icon from bytes fits beside the one picture left.
    own = made_with(page, "plugin:tray|new", "{options: {id: 'own-icon', icon: window.big}}")
    ok(page, "plugin:resources|close", {"rid": own[0]})
    ok(page, "plugin:resources|close", {"rid": made})
    page.evaluate("delete window.big; true")


# Spot checks of the pattern: corners, a line past 256 and the last pixel.
SPOTS = [(0, 0), (1999, 0), (0, 1999), (300, 700), (1234, 567), (1999, 1999)]


def check_large_pixels_answer_while_another_page_is_served(program):
    console, local = program.console_page, program.local_page
    width = height = 2000  # just under 64 MiB of JSON
    keep_bytes(console, "pattern", pattern_png(width, height))
    rid = made_with(console, "plugin:image|from_bytes", "{bytes: window.pattern}")
    console.evaluate("delete window.pattern; true")
    # The console page notes, in the order they reach it, each answer of its pixels and an event the local page sends
    # once the event loop has run the local page's call.
    console.evaluate(f"""(async () => {{
        window.order = [];
        await window.__ORVANE__.listen('served-meanwhile', () => window.order.push('other page served'));
        const spots = {json.dumps(SPOTS)};
        window.pixels = Promise.all([0, 1, 2].map(() => window.__ORVANE__.invoke('plugin:image|rgba', {{rid: {rid}}})
            .then(bytes => {{
                window.order.push('pixels');
                return [bytes.length, spots.map(([x, y]) => bytes.slice((y * {width} + x) * 4, (y * {width} + x) * 4 + 4))];
            }})));
        return true;
    }})()""")
    ok(local, "plugin:event|emit_to", {"target": "main", "event": "served-meanwhile", "payload": None})
    answers = console.evaluate("window.pixels", timeout=120)
    expected = [width * height * 4, [[x % 256, y % 256, (x + y) % 256, 255] for x, y in SPOTS]]
    expect_equal(answers, [expected] * 3, "the pixels")
    order = console.evaluate("window.order")
    assert order.index("other page served") < 3, f"the local page's call waited for every answer: {order}"
    ok(console, "plugin:resources|close", {"rid": rid})


def check_a_page_that_leaves_mid_answer_leaves_the_program_answering(program):
    console, local = program.console_page, program.local_page
    keep_bytes(console, "pattern", pattern_png(2000, 2000))
    rid = made_with(console, "plugin:image|from_bytes", "{bytes: window.pattern}")
    console.evaluate("delete window.pattern; true")
    # The page goes to another console page as soon as the first piece of its pixels reaches it, as any page of the
    # console may: it watches its own web channel.
    later = CONSOLE_START_URL + "&after=pieces"
    console.evaluate(f"""(() => {{
        const transport = qt.webChannelTransport;
        const receive = transport.onmessage;
        transport.onmessage = (message) => {{
            receive(message);
            if (typeof message.data === 'string' && message.data.length > 1000000 && !window.leaving) {{
                window.leaving = true;
                sessionStorage.setItem('left', 'mid-answer');
                location.href = {json.dumps(later)};
            }}
        }};
        window.__ORVANE__.invoke('plugin:image|rgba', {{rid: {rid}}});
        return true;
    }})()""")
    console.wait_for(f"location.href === {json.dumps(later)} && document.readyState === 'complete'"
                     " && !!window.__ORVANE__", timeout=60)
    expect_equal(console.evaluate("sessionStorage.getItem('left')"), "mid-answer", "left while pieces arrived")

    # The next page's calls are answered, the next big answer included: the dropped one no longer holds the way.
    ok(console, "plugin:app|version")
    ok(local, "plugin:app|version")
    width, height = 700, 600  # about 5 MiB of JSON: several pieces
    keep_bytes(console, "pattern", pattern_png(width, height))
    rid = made_with(console, "plugin:image|from_bytes", "{bytes: window.pattern}")
    spots = [(0, 0), (699, 0), (0, 599), (333, 444), (699, 599)]
    answer = console.evaluate(f"""window.__ORVANE__.invoke('plugin:image|rgba', {{rid: {rid}}}).then(bytes =>
        [bytes.length, {json.dumps(spots)}.map(([x, y]) => bytes.slice((y * {width} + x) * 4, (y * {width} + x) * 4 + 4))])""",
                              timeout=60)
    expect_equal(answer, [width * height * 4, [[x % 256, y % 256, (x + y) % 256, 255] for x, y in spots]],
                 "the next page's pixels")
    ok(console, "plugin:resources|close", {"rid": rid})


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
