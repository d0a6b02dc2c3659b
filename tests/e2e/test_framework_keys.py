"""The framework's app, image, path, webview, window-monitor, menu and tray keys, called through the real runtime by
a local page ("splash") and a console page ("main", granted by the remote console grant), with good arguments (each
does its job) and bad ones (an argument error, nothing changed)."""

import json
import os
import re
import sys

from orvane_e2e import x11
from orvane_e2e.app import program_file
from orvane_e2e.calls import ok
from orvane_e2e.pictures import png
from orvane_e2e.program import START_PATH, run_program_checks
from orvane_e2e.testing import expect_equal, wait_until

IDENTIFIER = "app.veldaro.orvane.desktop"
NOT_SUPPORTED = "is not supported by this program"
# Builds made with ORVANE_DEVTOOLS let pages open their developer tools; others refuse.
DEVTOOLS = os.environ.get("ORVANE_E2E_DEVTOOLS") == "1"


def fails(page, command, args, expected):
    """The call is refused with a text that contains `expected` (never the not-supported answer). A console page
    naming a window outside its own window group is refused that, whether or not such a window exists."""
    if getattr(page, "confined", False) and expected in ("window not found", "webview not found"):
        expected = "is not in this page's window group"
    if getattr(page, "confined", False) and command == "plugin:menu|set_as_app_menu":
        expected = "acts on every window"
    outcome, value = page.invoke(command, args)
    assert outcome == "error", f"{command} {args!r} succeeded with {value!r}"
    assert isinstance(value, str) and expected in value and NOT_SUPPORTED not in value, \
        f"{command} {args!r}: {value!r} lacks {expected!r}"


def pages(program):
    return [("splash", program.local_page), ("main", program.console_page)]


def new_popups(before, timeout=10.0):
    return wait_until(lambda: set(x11.visible_windows("")) - before, timeout, message="a popup menu on screen")


def check_setup(program):
    program.local_page = program.keep_splash()
    program.service.wait_for_path(START_PATH)
    program.start_page_released.set()
    program.console_page = program.main_page()
    program.console_page.confined = True
    program.console_page.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")
    outcome, value = program.console_page.invoke("bridge_status")
    expect_equal((outcome, value), ("error", "Command bridge_status not allowed by ACL"), "the console page is remote")


def check_app_keys(program):
    for label, page in pages(program):
        expect_equal(ok(page, "plugin:app|bundle_type"), None, f"{label}: a build run in place has no bundle type")
        assert re.fullmatch(r"\d+\.\d+\.\d+", ok(page, "plugin:app|framework_version")), label
        expect_equal(ok(page, "plugin:app|register_listener", {"event": "back-button", "handler": 900}), None, label)
        expect_equal(ok(page, "plugin:app|remove_listener", {"event": "back-button", "channelId": 900}), None, label)
        fails(page, "plugin:app|register_listener", {"handler": 1}, "missing required key event")
        fails(page, "plugin:app|register_listener", {"event": "back-button", "handler": "x"},
              "invalid type for key handler")
        fails(page, "plugin:app|remove_listener", {"event": "back-button", "channelId": -1},
              "invalid type for key channelId")


def check_images_are_made_read_and_closed(program):
    pixels = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)]
    flat = [v for p in pixels for v in p]
    path = "/tmp/framework-keys-image.png"
    with open(path, "wb") as out:
        out.write(png(3, 1, bytes(flat)))
    rids = {}
    for label, page in pages(program):
        made = ok(page, "plugin:image|new", {"rgba": flat + flat, "width": 3, "height": 2})
        expect_equal(ok(page, "plugin:image|size", {"rid": made}), {"width": 3, "height": 2}, label)
        expect_equal(ok(page, "plugin:image|rgba", {"rid": made}), flat + flat, f"{label}: pixels back")
        decoded = ok(page, "plugin:image|from_bytes", {"bytes": list(png(3, 1, bytes(flat)))})
        expect_equal(ok(page, "plugin:image|rgba", {"rid": decoded}), flat, f"{label}: decoded PNG")
        if label == "main":
            # A remote page learns nothing of local files, as an image or by an icon.
            for command, args in [("plugin:image|from_path", {"path": path}),
                                  ("plugin:tray|new", {"options": {"icon": path}}),
                                  ("plugin:menu|new", {"kind": "Icon", "options": {"text": "x", "icon": path}})]:
                fails(page, command, args, "reading image files is allowed to the program's own pages only")
            read = decoded
        else:
            read = ok(page, "plugin:image|from_path", {"path": path})
            expect_equal(ok(page, "plugin:image|size", {"rid": read}), {"width": 3, "height": 1}, label)
            fails(page, "plugin:image|from_path", {"path": "/tmp/no-such-image.png"}, "failed to read image file")
        expect_equal(ok(page, "plugin:resources|close", {"rid": read}), None, label)
        fails(page, "plugin:image|size", {"rid": read}, f"image resource {read} is not open")
        fails(page, "plugin:resources|close", {"rid": read}, f"resource id {read} is not open")
        rids[label] = made

        for command, args, expected in [
            ("plugin:image|new", {"rgba": flat, "width": 3, "height": 2}, "does not match the image size 3x2"),
            ("plugin:image|new", {"rgba": [], "width": 0, "height": 0}, "does not match the image size 0x0"),
            ("plugin:image|new", {"rgba": [256, 0, 0, 0], "width": 1, "height": 1}, "invalid type for key rgba"),
            ("plugin:image|new", {"rgba": flat, "width": 3}, "missing required key height"),
            ("plugin:image|from_bytes", {"bytes": [1, 2, 3]}, "the image data cannot be decoded"),
            ("plugin:image|from_bytes", {"bytes": "PNG"}, "invalid type for key bytes"),
            ("plugin:image|from_path", {}, "missing required key path"),
            ("plugin:image|rgba", {"rid": "1"}, "invalid type for key rid"),
            ("plugin:image|size", {"rid": 999999}, "image resource 999999 is not open"),
        ]:
            fails(page, command, args, expected)
    # A page reaches only the resources of its own window.
    fails(program.console_page, "plugin:image|size", {"rid": rids["splash"]}, "is not open")
    fails(program.console_page, "plugin:resources|close", {"rid": rids["splash"]}, "is not open")
    expect_equal(ok(program.local_page, "plugin:image|size", {"rid": rids["splash"]}), {"width": 3, "height": 2},
                 "the local page's image survives the console page's close")


def check_paths(program):
    home = os.environ["HOME"]
    executable = program_file(sys.argv[1])
    for label, page in pages(program):
        config = ok(page, "plugin:path|resolve_directory", {"directory": 13, "path": "x/../settings.json"})
        assert config.endswith(f"/{IDENTIFIER}/settings.json") and config.startswith("/"), f"{label}: {config}"
        expect_equal(ok(page, "plugin:path|resolve_directory", {"directory": 21}), home, f"{label}: home")
        downloads = ok(page, "plugin:path|resolve_directory", {"directory": 7})
        assert downloads.startswith(home + "/"), f"{label}: downloads at {downloads}"
        for command, args, expected in [
            ("plugin:path|join", {"paths": ["a", "", "b/../c", "d/"]}, "a/c/d/"),
            ("plugin:path|join", {"paths": []}, "."),
            ("plugin:path|normalize", {"path": "/a//b/./../c/"}, "/a/c/"),
            ("plugin:path|normalize", {"path": "../x/.."}, ".."),
            ("plugin:path|resolve", {"paths": ["/x", "y", ".."]}, "/x"),
            ("plugin:path|resolve", {"paths": ["rel"]}, home + "/rel"),
            ("plugin:path|dirname", {"path": "/a/b/c.txt"}, "/a/b"),
            ("plugin:path|dirname", {"path": "/a/b/"}, "/a"),
            ("plugin:path|basename", {"path": "/a/b/c.txt", "ext": ".txt"}, "c"),
            ("plugin:path|basename", {"path": "/a/b/"}, "b"),
            ("plugin:path|extname", {"path": "/a/b.tar.gz"}, "gz"),
            ("plugin:path|is_absolute", {"path": "/a"}, True),
            ("plugin:path|is_absolute", {"path": "a/b"}, False),
            ("plugin:path|resolve_external_bin", {"name": os.path.basename(executable)}, executable),
        ]:
            expect_equal(ok(page, command, args), expected, f"{label}: {command} {args}")
        for command, args, expected in [
            ("plugin:path|resolve_directory", {"directory": 99}, "invalid type for key directory"),
            ("plugin:path|resolve_directory", {"directory": "Download"}, "invalid type for key directory"),
            ("plugin:path|resolve_directory", {"directory": 7, "path": 3}, "invalid type for key path"),
            ("plugin:path|join", {"paths": "a"}, "invalid type for key paths"),
            ("plugin:path|resolve", {"paths": ["a", 1]}, "invalid type for key paths"),
            ("plugin:path|normalize", {}, "missing required key path"),
            ("plugin:path|dirname", {"path": "/"}, "path does not have a parent"),
            ("plugin:path|basename", {"path": "/"}, "path does not have a basename"),
            ("plugin:path|extname", {"path": "/a/.bashrc"}, "path does not have an extension"),
            ("plugin:path|is_absolute", {"path": None}, "invalid type for key path"),
            ("plugin:path|resolve_external_bin", {"name": "../bin/sh"}, "invalid type for key name"),
            ("plugin:path|resolve_external_bin", {"name": "no-such-helper"}, "not found beside the program"),
        ]:
            fails(page, command, args, expected)


def check_webviews_and_developer_tools(program):
    for label, page in pages(program):
        views = ok(page, "plugin:webview|get_all_webviews")
        # A console page sees only the web views of its own window group.
        assert {"windowLabel": "main", "label": "main"} in views and \
            ({"windowLabel": "splash", "label": "splash"} in views) == (label == "splash"), views
        expect_equal(ok(page, "plugin:webview|webview_position"), {"x": 0, "y": 0}, label)
        inner = page.evaluate("[innerWidth, innerHeight, devicePixelRatio]")
        expect_equal(ok(page, "plugin:webview|webview_size", {"label": label}),
                     {"width": round(inner[0] * inner[2]), "height": round(inner[1] * inner[2])}, label)
        title = f"^Developer Tools - {label}$"
        if DEVTOOLS:
            ok(page, "plugin:webview|internal_toggle_devtools")
            x11.wait_visible_count(title, 1)
            ok(page, "plugin:webview|internal_toggle_devtools")
            x11.wait_visible_count(title, 0)
        else:
            fails(page, "plugin:webview|internal_toggle_devtools", {}, "developer tools are not part of this build")
        fails(page, "plugin:webview|webview_size", {"label": "nowhere"}, "webview not found")
        fails(page, "plugin:webview|webview_position", {"label": 5}, "invalid type for key label")
        fails(page, "plugin:webview|internal_toggle_devtools", {"label": "nowhere"}, "webview not found")
        x11.wait_visible_count(title, 0, timeout=1)


def check_monitors_cursor_and_theme(program):
    x11.xdotool("mousemove", "123", "45")
    for label, page in pages(program):
        monitors = ok(page, "plugin:window|available_monitors")
        expect_equal(len(monitors), 1, f"{label}: one screen under Xvfb")
        screen = monitors[0]
        expect_equal((screen["size"], screen["position"], screen["scaleFactor"]),
                     ({"width": 1920, "height": 1080}, {"x": 0, "y": 0}, 1.0), label)
        assert set(screen["workArea"]) == {"position", "size"} and isinstance(screen["name"], str), screen
        expect_equal(ok(page, "plugin:window|primary_monitor"), screen, label)
        expect_equal(ok(page, "plugin:window|current_monitor"), screen, label)
        expect_equal(ok(page, "plugin:window|monitor_from_point", {"x": 1919, "y": 10}), screen, label)
        expect_equal(ok(page, "plugin:window|monitor_from_point", {"x": 1920, "y": 10}), None, label)
        expect_equal(ok(page, "plugin:window|cursor_position"), {"x": 123, "y": 45}, label)
        assert ok(page, "plugin:window|theme") in ("light", "dark"), label
        expect_equal(ok(page, "plugin:window|activity_name"), None, label)
        expect_equal(ok(page, "plugin:window|scene_identifier"), None, label)
        for command, args, expected in [
            ("plugin:window|monitor_from_point", {"x": "1", "y": 1}, "invalid type for key x"),
            ("plugin:window|monitor_from_point", {"x": 1}, "missing required key y"),
            ("plugin:window|current_monitor", {"label": "nowhere"}, "window not found"),
            ("plugin:window|theme", {"label": ["main"]}, "invalid type for key label"),
            ("plugin:window|activity_name", {"label": "nowhere"}, "window not found"),
            ("plugin:window|scene_identifier", {"label": 1}, "invalid type for key label"),
        ]:
            fails(page, command, args, expected)


MENU_SCRIPT = """(async () => {
  window.__menuHits = [];
  const [rid, id] = await window.__ORVANE__.invoke('plugin:menu|new', {kind: 'Menu', options: {id: 'root', items: [
      {id: 'open', text: 'Open Thing', accelerator: 'CmdOrCtrl+Shift+O'},
      {item: 'Separator'},
      {id: 'more', text: 'More', items: [{id: 'deep', text: 'Deep', checked: true}]},
  ]}, handler: (item) => window.__menuHits.push(item)});
  return [rid, id];
})()"""


def check_menus_are_built_changed_and_popped_up(program):
    for label, page in pages(program):
        rid, menu_id = page.evaluate(MENU_SCRIPT)
        expect_equal(menu_id, "root", label)
        items = ok(page, "plugin:menu|items", {"rid": rid, "kind": "Menu"})
        expect_equal([(i[1], i[2]) for i in items], [("open", "MenuItem"), (items[1][1], "Predefined"),
                                                     ("more", "Submenu")], f"{label}: items")
        open_rid, more_rid = items[0][0], items[2][0]
        deep_rid, _, deep_kind = ok(page, "plugin:menu|get", {"rid": rid, "kind": "Menu", "id": "deep"})
        expect_equal(deep_kind, "Check", label)
        expect_equal(ok(page, "plugin:menu|get", {"rid": rid, "kind": "Menu", "id": "none"}), None, label)
        expect_equal(ok(page, "plugin:menu|is_checked", {"rid": deep_rid}), True, label)
        ok(page, "plugin:menu|set_checked", {"rid": deep_rid, "checked": False})
        expect_equal(ok(page, "plugin:menu|is_checked", {"rid": deep_rid}), False, label)
        ok(page, "plugin:menu|set_text", {"rid": more_rid, "kind": "Submenu", "text": "Further"})
        expect_equal(ok(page, "plugin:menu|text", {"rid": more_rid, "kind": "Submenu"}), "Further", label)
        expect_equal(ok(page, "plugin:menu|text", {"rid": open_rid, "kind": "MenuItem"}), "Open Thing", label)
        ok(page, "plugin:menu|set_enabled", {"rid": deep_rid, "kind": "Check", "enabled": False})
        expect_equal(ok(page, "plugin:menu|is_enabled", {"rid": deep_rid, "kind": "Check"}), False, label)
        ok(page, "plugin:menu|set_accelerator", {"rid": open_rid, "kind": "MenuItem", "accelerator": "Alt+F4"})
        ok(page, "plugin:menu|set_accelerator", {"rid": open_rid, "kind": "MenuItem", "accelerator": None})

        image = ok(page, "plugin:image|new", {"rgba": [9, 9, 11, 255] * 4, "width": 2, "height": 2})
        icon_rid, _ = ok(page, "plugin:menu|new", {"kind": "Icon", "options": {"id": "pic", "text": "Pic",
                                                                               "icon": image}})
        ok(page, "plugin:menu|set_icon", {"rid": icon_rid, "kind": "Icon", "icon": None})
        ok(page, "plugin:menu|set_icon", {"rid": more_rid, "kind": "Submenu", "icon": image})
        extra_rid, _ = ok(page, "plugin:menu|new", {"kind": "MenuItem", "options": {"id": "extra", "text": "Extra"}})
        ok(page, "plugin:menu|append", {"rid": rid, "kind": "Menu", "items": [[icon_rid, "Icon"]]})
        ok(page, "plugin:menu|prepend", {"rid": rid, "kind": "Menu", "items": [[extra_rid, "MenuItem"]]})
        ok(page, "plugin:menu|insert", {"rid": rid, "kind": "Menu", "items": [{"id": "made", "text": "Made"}],
                                        "position": 1})
        order = lambda: [i[1] for i in ok(page, "plugin:menu|items", {"rid": rid, "kind": "Menu"})]  # noqa: E731
        expect_equal(order()[:2] + order()[-1:], ["extra", "made", "pic"], f"{label}: after adding")
        ok(page, "plugin:menu|remove", {"rid": rid, "kind": "Menu", "item": [extra_rid, "MenuItem"]})
        removed = ok(page, "plugin:menu|remove_at", {"rid": rid, "kind": "Menu", "position": 0})
        expect_equal(removed[1:], ["made", "MenuItem"], label)
        expect_equal(ok(page, "plugin:menu|remove_at", {"rid": rid, "kind": "Menu", "position": 99}), None, label)
        expect_equal(order(), ["open", items[1][1], "more", "pic"], f"{label}: after removing")

        default_rid, default_id = ok(page, "plugin:menu|create_default")
        titles = [ok(page, "plugin:menu|text", {"rid": i[0], "kind": "Submenu"})
                  for i in ok(page, "plugin:menu|items", {"rid": default_rid, "kind": "Menu"})]
        expect_equal(titles, ["File", "Edit", "View", "Window", "Help"], label)
        expect_equal(ok(page, "plugin:menu|set_as_window_menu", {"rid": default_rid}), None, label)
        expect_equal(ok(page, "plugin:menu|set_as_window_menu", {"rid": rid, "window": label}),
                     [default_rid, default_id], f"{label}: the menu bar shown before")
        ok(page, "plugin:menu|set_as_windows_menu_for_nsapp", {"rid": more_rid})
        ok(page, "plugin:menu|set_as_help_menu_for_nsapp", {"rid": more_rid})

        # Popped up over the page, the menu is on screen; the keyboard chooses its first item.
        before = set(x11.visible_windows(""))
        ok(page, "plugin:menu|popup", {"rid": rid, "kind": "Menu", "at": {"Logical": {"x": 20, "y": 20}}})
        new_popups(before)
        x11.xdotool("key", "Down", "Return")
        wait_until(lambda: page.evaluate("window.__menuHits.slice()") == ["open"], 10,
                   message=f"{label}: the menu's handler told of the chosen item")

        # A predefined item acts on the window of the page that made it.
        ok(page, "plugin:window|show")
        wait_until(lambda: ok(page, "plugin:window|is_visible"), 10, message=f"{label}: window shown")
        hide_rid, _ = ok(page, "plugin:menu|new", {"kind": "Menu", "options": {"items": [{"item": "Hide"}]}})
        before = set(x11.visible_windows(""))
        ok(page, "plugin:menu|popup", {"rid": hide_rid})
        new_popups(before)
        x11.xdotool("key", "Down", "Return")
        wait_until(lambda: ok(page, "plugin:window|is_visible") is False, 10,
                   message=f"{label}: Hide chosen from a menu hid the window")
        ok(page, "plugin:window|show")

        for command, args, expected in [
            ("plugin:menu|new", {"kind": "Nope"}, "invalid type for key kind"),
            ("plugin:menu|new", {"kind": "MenuItem", "options": {"id": "t"}}, "missing required key text"),
            ("plugin:menu|new", {"kind": "MenuItem", "options": {"text": "a", "accelerator": "Ctrl+"}},
             "invalid accelerator `Ctrl+`"),
            ("plugin:menu|new", {"kind": "Check", "options": {"text": "a", "checked": "yes"}},
             "invalid type for key checked"),
            ("plugin:menu|new", {"kind": "Menu", "options": {"items": [[rid, "Menu"]]}},
             "a menu cannot be an item of another menu"),
            ("plugin:menu|append", {"rid": more_rid, "kind": "Submenu", "items": [[more_rid, "Submenu"]]},
             "a submenu cannot contain itself"),
            ("plugin:menu|text", {"rid": 999999, "kind": "MenuItem"}, "menu resource 999999 is not open"),
            ("plugin:menu|text", {"rid": open_rid, "kind": "Check"}, "is not open as a Check"),
            ("plugin:menu|set_checked", {"rid": open_rid, "checked": True}, "only a Check item can be checked"),
            ("plugin:menu|set_enabled", {"rid": open_rid, "kind": "MenuItem"}, "missing required key enabled"),
            ("plugin:menu|set_accelerator", {"rid": open_rid, "accelerator": "Hyper+Q"}, "invalid accelerator"),
            ("plugin:menu|insert", {"rid": rid, "kind": "Menu", "items": []}, "missing required key position"),
            ("plugin:menu|remove", {"rid": rid, "kind": "Menu", "item": [extra_rid, "MenuItem"]},
             "the item is not in this menu"),
            ("plugin:menu|popup", {"rid": rid, "kind": "Menu", "window": "nowhere"}, "window not found"),
            ("plugin:menu|popup", {"rid": rid, "kind": "Menu", "at": {"Logical": {"x": "1"}}},
             "invalid type for key at"),
            ("plugin:menu|set_as_window_menu", {"rid": more_rid}, "only a Menu can be a window's menu bar"),
            ("plugin:menu|set_icon", {"rid": open_rid, "icon": {}}, "invalid type for key icon"),
            ("plugin:menu|set_as_app_menu", {"rid": "1"}, "invalid type for key rid"),
        ]:
            fails(page, command, args, expected)
        expect_equal(order(), ["open", items[1][1], "more", "pic"], f"{label}: unchanged by refused calls")
        expect_equal(ok(page, "plugin:menu|is_checked", {"rid": deep_rid}), False, label)
        program.menus = getattr(program, "menus", {})
        program.menus[label] = rid
    # The application menu goes on every window: the program's own pages may set it, a console page may not.
    fails(program.console_page, "plugin:menu|set_as_app_menu", {"rid": program.menus["main"]}, "every window")
    expect_equal(ok(program.local_page, "plugin:menu|set_as_app_menu", {"rid": program.menus["splash"]}), None,
                 "no application menu before")


TRAY_SCRIPT = """(async (label, menu) => {
  window.__trayEvents = [];
  return await window.__ORVANE__.invoke('plugin:tray|new', {options: {id: 'page-tray-' + label, tooltip: 'Tip',
      menu: [menu, 'Menu'], showMenuOnLeftClick: false}, handler: (e) => window.__trayEvents.push(e)});
})(%s, %d)"""


def icon_ids():
    return {icon[0] for icon in x11.tray_icons()}


def wait_icons(expected, what):
    return wait_until(lambda: icon_ids() == expected or None, 20, message=what)


def settled_icon(before, what):
    """The one icon not in `before`, once the tray host has laid it out: the same place in two looks in a row and
    apart from every other icon."""
    seen = []

    def settled():
        icons = x11.tray_icons()
        new = [i for i in icons if i[0] not in before]
        if len(new) != 1:
            seen.clear()
            return None
        _, x, y, width, height = icon = new[0]
        overlaps = any(o is not icon and o[1] < x + width and x < o[1] + o[3] and o[2] < y + height and y < o[2] + o[4]
                       for o in icons)
        seen.append(icon)
        return icon if not overlaps and len(seen) > 1 and seen[-2] == icon else None

    return wait_until(settled, 20, interval=0.25, message=what)


def check_tray_icons_appear_and_answer_clicks(program):
    x11.tray_icon()
    for label, page in pages(program):
        before = icon_ids()
        rid, tray_id = page.evaluate(TRAY_SCRIPT % (json.dumps(label), program.menus[label]))
        expect_equal(tray_id, f"page-tray-{label}", label)
        settled_icon(before, f"{label}: a new icon in the tray host")

        expect_equal(ok(page, "plugin:tray|get_by_id", {"id": tray_id}), rid, label)
        expect_equal(ok(page, "plugin:tray|get_by_id", {"id": "no-such-tray"}), None, label)
        ok(page, "plugin:tray|set_tooltip", {"rid": rid, "tooltip": "Other"})
        ok(page, "plugin:tray|set_tooltip", {"rid": rid, "tooltip": None})
        ok(page, "plugin:tray|set_title", {"rid": rid, "title": "Title"})
        image = ok(page, "plugin:image|new", {"rgba": [224, 179, 8, 255] * 256, "width": 16, "height": 16})
        ok(page, "plugin:tray|set_icon", {"rid": rid, "icon": image})
        ok(page, "plugin:tray|set_icon_with_as_template", {"rid": rid, "icon": image, "asTemplate": True})
        ok(page, "plugin:tray|set_icon_as_template", {"rid": rid, "asTemplate": True})
        ok(page, "plugin:tray|set_icon_templated", {"rid": rid, "asTemplate": False})
        ok(page, "plugin:tray|set_native_icon", {"rid": rid, "nativeIcon": "StatusAvailable"})
        ok(page, "plugin:tray|set_temp_dir_path", {"rid": rid, "path": "/tmp"})
        ok(page, "plugin:tray|set_show_menu_on_right_click", {"rid": rid, "onRight": True})

        ok(page, "plugin:tray|set_visible", {"rid": rid, "visible": False})
        wait_icons(before, f"{label}: the hidden icon leaves the tray host")
        ok(page, "plugin:tray|set_visible", {"rid": rid, "visible": True})
        icon = settled_icon(before, f"{label}: the icon back in the tray host")

        x11.click_tray(1, icon)
        wait_until(lambda: page.evaluate("window.__trayEvents.map(e => [e.type, e.button, e.id])") ==
                   [["Click", "Left", tray_id]], 10, message=f"{label}: the click reached the page")

        popped = set(x11.visible_windows(""))
        ok(page, "plugin:tray|show_menu", {"rid": rid})
        new_popups(popped)
        x11.xdotool("key", "Escape")
        wait_until(lambda: not (set(x11.visible_windows("")) - popped), 10, message="the tray menu closed")
        ok(page, "plugin:tray|set_menu", {"rid": rid, "menu": None})
        # Without a menu to open, the other buttons' clicks reach the page as well.
        for button, name in ((2, "Middle"), (3, "Right")):
            x11.click_tray(button, icon)
            wait_until(lambda: page.evaluate("window.__trayEvents.map(e => [e.type, e.button, e.id]).pop()") ==
                       ["Click", name, tray_id], 10, message=f"{label}: the {name.lower()} click reached the page")
        ok(page, "plugin:tray|set_show_menu_on_left_click", {"rid": rid, "onLeft": True})
        with_icon = icon_ids()

        for command, args, expected in [
            ("plugin:tray|new", {"options": {"id": tray_id}}, f"a tray icon with id `{tray_id}` already exists"),
            ("plugin:tray|new", {"options": {"tooltip": 5}}, "invalid type for key tooltip"),
            ("plugin:tray|new", {"options": {"menu": [999999, "Menu"]}}, "menu resource 999999 is not open"),
            ("plugin:tray|new", {"options": {"icon": [1, 2, 3]}}, "the image data cannot be decoded"),
            ("plugin:tray|set_visible", {"rid": rid, "visible": "no"}, "invalid type for key visible"),
            ("plugin:tray|set_tooltip", {"rid": 999999, "tooltip": "x"}, "tray resource 999999 is not open"),
            ("plugin:tray|set_icon", {"rid": rid, "icon": {}}, "invalid type for key icon"),
            ("plugin:tray|set_menu", {"rid": rid}, "missing required key menu"),
            ("plugin:tray|show_menu", {"rid": rid}, "the tray icon has no menu"),
            ("plugin:tray|set_icon_as_template", {"rid": rid}, "missing required key asTemplate"),
            ("plugin:tray|set_temp_dir_path", {"rid": rid, "path": 1}, "invalid type for key path"),
            ("plugin:tray|set_show_menu_on_left_click", {"rid": rid, "onLeft": None}, "invalid type for key onLeft"),
            ("plugin:tray|get_by_id", {}, "missing required key id"),
            ("plugin:tray|remove_by_id", {"id": 3}, "invalid type for key id"),
        ]:
            fails(page, command, args, expected)
        expect_equal(icon_ids(), with_icon, f"{label}: refused calls made or hid no icon")

        ok(page, "plugin:tray|remove_by_id", {"id": tray_id})
        wait_icons(before, f"{label}: the removed icon leaves the tray host")
        fails(page, "plugin:tray|set_visible", {"rid": rid, "visible": True}, "is not open")

    # Closing a tray's resource takes the icon away, as removing it by id does.
    page = program.console_page
    before = icon_ids()
    rid, _ = ok(page, "plugin:tray|new", {"options": {"id": "closed-by-rid"}})
    settled_icon(before, "a tray icon without a menu")
    ok(page, "plugin:resources|close", {"rid": rid})
    wait_icons(before, "the closed icon leaves the tray host")
    expect_equal(ok(page, "plugin:tray|get_by_id", {"id": "closed-by-rid"}), None, "gone by id too")


if __name__ == "__main__":
    sys.exit(run_program_checks(globals(), hold_start_page=True))
