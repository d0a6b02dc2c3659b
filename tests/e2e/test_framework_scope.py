"""What a page may touch, through the real runtime: a console page (remote, in "main") acts only on the windows of its
own window group and on the resources its own page made; a local page ("splash") keeps its reach over every window.
One table of key x target (own window, a window of the other group, another page's resource) x caller; a refused
call leaves the windows and the other page's resources as they were. Also: images that declare too large a size,
answers over the bound, the program's own events from a console page, a console page's broadcasts, the program's
tray id, the two orders of a failing reveal, the per-page limits and their release when the page goes."""

import os
import sys

from orvane_e2e import x11
from orvane_e2e.calls import ok, refused
from orvane_e2e.pictures import claiming_png, png
from orvane_e2e.program import START_PATH, listen_script, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

OUT_OF_GROUP = "is not in this page's window group"
DEVTOOLS = os.environ.get("ORVANE_E2E_DEVTOOLS") == "1"


class Side:
    """One caller: its page, its window's label and what its page made."""

    def __init__(self, label, page):
        self.label, self.page = label, page
        self.image = ok(page, "plugin:image|new", {"rgba": [1, 2, 3, 255], "width": 1, "height": 1})
        self.menu, _ = ok(page, "plugin:menu|new", {"kind": "Menu", "options": {"items": [{"text": "Scope"}]}})
        self.tray_id = f"scope-tray-{label}"
        self.tray, _ = ok(page, "plugin:tray|new", {"options": {"id": self.tray_id, "tooltip": label}})
        page.evaluate(listen_script("scope-probe", "scopeProbe"))


def snapshot(program):
    """What a refused call could have changed: every window's title, visibility, maximised state and web view size
    (a menu bar takes room from it), the developer tools on screen, and each page's own resources."""
    local = program.local.page
    windows = {}
    for label in ("main", "splash"):
        windows[label] = [ok(local, f"plugin:window|{key}", {"label": label})
                          for key in ("title", "is_visible", "is_maximized")]
        windows[label].append(ok(local, "plugin:webview|webview_size", {"label": label}))
    resources = {}
    for side in (program.local, program.console):
        resources[side.label] = (ok(side.page, "plugin:image|size", {"rid": side.image}),
                                 ok(side.page, "plugin:menu|items", {"rid": side.menu, "kind": "Menu"}),
                                 ok(side.page, "plugin:tray|get_by_id", {"id": side.tray_id}) is not None)
    return windows, resources, len(x11.visible_windows("^Developer Tools"))


def probe_payloads(side):
    return side.page.evaluate("window.scopeProbe.slice()")


def check_setup(program):
    local_page = program.keep_splash()
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    console_page = program.main_page()
    console_page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    x11.tray_icon()
    program.local = Side("splash", local_page)
    program.console = Side("main", console_page)


# Keys that name a window or web view, with their arguments for a target label (and the caller, for its own menu).
WINDOW_KEYS = [
    ("plugin:window|set_title", lambda t, s: {"label": t, "value": "changed by scope"}),
    ("plugin:window|hide", lambda t, s: {"label": t}),
    ("plugin:window|show", lambda t, s: {"label": t}),
    ("plugin:window|set_focus", lambda t, s: {"label": t}),
    ("plugin:window|internal_toggle_maximize", lambda t, s: {"label": t}),
    ("plugin:window|internal_toggle_maximize", lambda t, s: {"label": t}),
    ("plugin:window|is_visible", lambda t, s: {"label": t}),
    ("plugin:window|current_monitor", lambda t, s: {"label": t}),
    ("plugin:webview|webview_size", lambda t, s: {"label": t}),
    ("plugin:webview|internal_toggle_devtools", lambda t, s: {"label": t}),
    ("plugin:menu|set_as_window_menu", lambda t, s: {"rid": s.menu, "window": t}),
    ("plugin:event|emit_to", lambda t, s: {"target": t, "event": "scope-probe", "payload": s.label}),
]

# Keys that name a resource of another page, with their arguments for that page's side.
RESOURCE_KEYS = [
    ("plugin:image|size", lambda o: {"rid": o.image}, "is not open"),
    ("plugin:image|rgba", lambda o: {"rid": o.image}, "is not open"),
    ("plugin:resources|close", lambda o: {"rid": o.image}, "is not open"),
    ("plugin:menu|items", lambda o: {"rid": o.menu}, "is not open"),
    ("plugin:menu|set_as_window_menu", lambda o: {"rid": o.menu}, "is not open"),
    ("plugin:tray|set_tooltip", lambda o: {"rid": o.tray, "tooltip": "taken"}, "is not open"),
    ("plugin:resources|close", lambda o: {"rid": o.tray}, "is not open"),
]


def settled_snapshot(program):
    """A snapshot once two in a row agree: what earlier calls set in motion (a window maximised by the window
    manager) has landed."""
    seen = []

    def settled():
        seen.append(snapshot(program))
        return seen[-1] if len(seen) > 1 and seen[-1] == seen[-2] else None

    return wait_until(settled, 20, interval=0.2, message="the windows to settle")


def check_scope_table(program):
    sides = [(program.console, program.local), (program.local, program.console)]
    # First every refusal, each against the state just before it; then every call that goes through.
    for caller, other in sides:
        for key, arguments in WINDOW_KEYS:
            if caller is not program.console:
                break
            before = settled_snapshot(program)
            refused(caller.page, key, arguments(other.label, caller), f"`{other.label}` {OUT_OF_GROUP}")
            expect_equal(snapshot(program), before, f"{caller.label} -> {key} on {other.label}: nothing changed")
        for key, arguments, expected in RESOURCE_KEYS:
            before = settled_snapshot(program)
            refused(caller.page, key, arguments(other), expected)
            expect_equal(snapshot(program), before,
                         f"{caller.label} -> {key} on {other.label}'s resource: nothing changed")
    before = settled_snapshot(program)
    for key in ("plugin:tray|get_by_id", "plugin:tray|remove_by_id"):
        refused(program.console.page, key, {"id": program.local.tray_id}, "belongs to another page")
    expect_equal(snapshot(program), before, "tray ids of another page: nothing changed")

    for caller, other in sides:
        targets = [caller.label] if caller is program.console else [caller.label, other.label]
        for key, arguments in WINDOW_KEYS:
            for target in targets:
                what = f"{caller.label} -> {key} on {target}"
                args = arguments(target, caller)
                if not key.endswith("internal_toggle_devtools"):
                    ok(caller.page, key, args)
                elif DEVTOOLS:
                    ok(caller.page, key, args)
                    x11.wait_visible_count(f"^Developer Tools - {target}$", 1)
                    ok(caller.page, key, args)
                    x11.wait_visible_count(f"^Developer Tools - {target}$", 0)
                else:
                    expect_equal(caller.page.invoke(key, args),
                                 ("error", "developer tools are not part of this build"), what)
    # The local page keeps its reach over another page's tray by id.
    assert ok(program.local.page, "plugin:tray|get_by_id", {"id": program.console.tray_id}) is not None

    # Events to a window of the other group never arrive: a later one that comes the same way arrives alone.
    ok(program.local.page, "plugin:event|emit_to", {"target": "splash", "event": "scope-probe", "payload": "last"})
    wait_until(lambda: "last" in probe_payloads(program.local), message="the local page's own event")
    expect_equal(probe_payloads(program.local), ["splash", "last"], "events the local page heard")
    wait_until(lambda: sorted(probe_payloads(program.console)) == ["main", "splash"], message="events within reach")


def check_lists_show_only_the_group(program):
    expect_equal(ok(program.console.page, "plugin:window|get_all_windows"), ["main"], "console: windows")
    expect_equal(ok(program.console.page, "plugin:webview|get_all_webviews"),
                 [{"windowLabel": "main", "label": "main"}], "console: web views")
    assert {"main", "splash"} <= set(ok(program.local.page, "plugin:window|get_all_windows"))
    before = settled_snapshot(program)
    refused(program.console.page, "plugin:menu|set_as_app_menu", {"rid": program.console.menu}, "every window")
    expect_equal(snapshot(program), before, "application menu: nothing changed")


def check_images_declaring_too_large_a_size_are_refused_before_decoding(program):
    huge = list(claiming_png(20000, 20000))
    for side in (program.console, program.local):
        before = settled_snapshot(program)
        refused(side.page, "plugin:image|from_bytes", {"bytes": huge},
                "invalid type for key bytes: expected an image of at most 64 megapixels")
        refused(side.page, "plugin:tray|new", {"options": {"id": "huge-icon", "icon": huge}},
                "invalid type for key icon: expected an image of at most 64 megapixels")
        expect_equal(snapshot(program), before, f"{side.label}: nothing made")
        expect_equal(ok(side.page, "plugin:tray|get_by_id", {"id": "huge-icon"}), None, side.label)

    # Within the bound, but its pixels as JSON would be more than an answer may carry.
    width = height = 3000
    page = program.console.page
    rid = ok(page, "plugin:image|from_bytes", {"bytes": list(png(width, height, b"\xff" * (width * 4)))})
    expect_equal(ok(page, "plugin:image|size", {"rid": rid}), {"width": width, "height": height}, "decoded")
    refused(page, "plugin:image|rgba", {"rid": rid}, "more than 64 MiB of JSON")
    ok(page, "plugin:resources|close", {"rid": rid})


PROGRAM_EVENTS = ["orvane://main-ready", "orvane://deep-link", "deep-link://new-url", "bridge://status"]


def check_program_events_cannot_be_forged_by_a_console_page(program):
    local, console = program.local.page, program.console.page
    for event in PROGRAM_EVENTS + ["scope-after"]:
        local.evaluate(listen_script(event, "heard_" + event.replace(":", "_").replace("/", "_").replace("-", "_")))
    for event in PROGRAM_EVENTS:
        for key, args in [("plugin:event|emit", {"event": event, "payload": ["orvane://thread/forged"]}),
                          ("plugin:event|emit_to", {"event": event, "target": "main", "payload": None})]:
            refused(console, key, args, f"the event `{event}` is emitted by the program only")
    # A later event that comes the same way: any refused one would have reached the local page before it.
    ok(local, "plugin:event|emit", {"event": "scope-after", "payload": 1})
    wait_until(lambda: local.evaluate("window.heard_scope_after.length") == 1, message="the later event")
    for event in PROGRAM_EVENTS:
        store = "heard_" + event.replace(":", "_").replace("/", "_").replace("-", "_")
        expect_equal(local.evaluate(f"window.{store}.length"), 0, f"{event} reached the local page")
    # "main" stayed where it was: no forged deep link navigated it.
    assert "/thread/forged" not in console.evaluate("location.href")


def check_a_console_broadcast_stays_in_its_window_group(program):
    """A console page's `emit` reaches its own group's listeners only; a local page's `emit` reaches every page."""
    local, console = program.local.page, program.console.page
    for page in (local, console):
        page.evaluate(listen_script("orvane://command-palette", "heardPalette"))
        page.evaluate(listen_script("anything", "heardAnything"))
    for event in ("orvane://command-palette", "anything"):
        ok(console, "plugin:event|emit", {"event": event, "payload": "console"})
    console.wait_for("window.heardPalette.length === 1 && window.heardAnything.length === 1")
    # The local page's broadcasts come the same way after the console's: once they are heard, the console's
    # would have been.
    for event in ("orvane://command-palette", "anything"):
        ok(local, "plugin:event|emit", {"event": event, "payload": "local"})
    local.wait_for("window.heardPalette.length >= 1 && window.heardAnything.length >= 1")
    expect_equal(local.evaluate("[window.heardPalette, window.heardAnything]"), [["local"], ["local"]],
                 "what the local page heard")
    console.wait_for("window.heardPalette.length === 2 && window.heardAnything.length === 2")
    expect_equal(console.evaluate("[window.heardPalette, window.heardAnything]"),
                 [["console", "local"], ["console", "local"]], "what the console page heard")


def check_no_page_makes_a_tray_icon_with_the_program_s_id(program):
    icons = icon_ids()
    for side in (program.console, program.local):
        before = settled_snapshot(program)
        menu, _ = ok(side.page, "plugin:menu|new", {"kind": "Menu", "options": {"items": [
            {"text": "Show Orvane Workspace"}, {"text": "Local Bridge"}, {"text": "Quit Orvane"}]}})
        refused(side.page, "plugin:tray|new", {"options": {"id": "orvane-tray", "tooltip": "Orvane",
                                                           "menu": [menu, "Menu"]}},
                "the tray icon id `orvane-tray` is the program's own")
        ok(side.page, "plugin:resources|close", {"rid": menu})
        expect_equal(snapshot(program), before, f"{side.label}: nothing changed")
        expect_equal(ok(side.page, "plugin:tray|get_by_id", {"id": "orvane-tray"}), None, side.label)
    # A later icon that comes the same way: once it is in the tray, a refused one would have been.
    rid, _ = ok(program.console.page, "plugin:tray|new", {"options": {"id": "after-the-program-id"}})
    wait_until(lambda: len(icon_ids() - icons) == 1, message="the later icon in the tray")
    expect_equal(len(icon_ids()), len(icons) + 1, "icons in the tray")
    ok(program.console.page, "plugin:resources|close", {"rid": rid})
    wait_until(lambda: icon_ids() == icons, message="the later icon to leave the tray")


def check_a_failing_reveal_tells_a_console_page_nothing_of_paths(program):
    present = os.path.join(os.environ.get("HOME", "/tmp"), "present.txt")
    with open(present, "w") as out:
        out.write("x")
    missing = "/no/such/secret.txt"
    answers = [program.console.page.invoke("plugin:opener|reveal_item_in_dir", {"paths": paths})
               for paths in ([present, missing], [missing, present])]
    expect_equal(answers, [("error", "the items could not be revealed")] * 2, "console: one text for both orders")
    for paths in ([present, missing], [missing, present]):
        expect_equal(program.local.page.invoke("plugin:opener|reveal_item_in_dir", {"paths": paths}),
                     ("error", f"path does not exist: {missing}"), "local: the missing path named")


def icon_ids():
    return {icon[0] for icon in x11.tray_icons()}


def check_limits_hold_and_go_with_the_page(program):
    page = program.console.page
    # The page made one tray icon at the start; the limit is eight.
    made = [ok(page, "plugin:tray|new", {"options": {"id": f"limit-{n}"}}) for n in range(7)]
    before = icon_ids()
    refused(page, "plugin:tray|new", {"options": {"id": "limit-over"}}, "too many tray resources (at most 8)")
    expect_equal(ok(page, "plugin:tray|get_by_id", {"id": "limit-over"}), None, "no icon over the limit")
    listeners = [page.invoke("plugin:app|register_listener", {"event": "back-button", "handler": n})
                 for n in range(1, 258)]
    expect_equal([outcome for outcome, _ in listeners], ["ok"] * 256 + ["error"], "listeners up to the limit")
    assert "too many listener resources" in listeners[-1][1], listeners[-1]
    assert len(before) >= len(made) + 1, before

    # A new document: what the page before it made goes, its icons leave the tray, and the limits start afresh.
    url = page.evaluate("location.href")
    page.evaluate("location.reload(); true")
    wait_until(lambda: page.evaluate("!!window.__ORVANE__ && document.readyState === 'complete'"),
               message="main reloaded")
    wait_until(lambda: not any(ok(program.local.page, "plugin:tray|get_by_id", {"id": f"limit-{n}"})
                               for n in range(7)), message="the old page's trays to go")
    wait_until(lambda: len(icon_ids()) <= len(before) - 8, message="the icons to leave the tray host")
    expect_equal(page.evaluate("location.href"), url, "the same page again")
    ok(page, "plugin:tray|new", {"options": {"id": "limit-after"}})
    ok(page, "plugin:app|register_listener", {"event": "back-button", "handler": 1})
    assert ok(program.local.page, "plugin:image|size", {"rid": program.local.image}), "the local page's own stay"


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
