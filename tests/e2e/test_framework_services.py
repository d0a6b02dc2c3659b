"""Framework services through the real program, called by a console page in "main" and a local page in "splash":
notifications (against a notification server stand-in on the session bus), revealing files (a file manager
stand-in), file dialogs, the updater's two steps' argument handling, the console grant's port, and downloads that
pages start."""

import os
import shutil
import sys

from orvane_e2e import x11
from orvane_e2e.app import CONSOLE_HOST
from orvane_e2e.calls import ok
from orvane_e2e.desktop_bus import DesktopBus
from orvane_e2e.program import START_PATH, Program
from orvane_e2e.standin import Response, StandInService, console_page
from orvane_e2e.testing import expect_equal, run_checks, wait_until

HOME = os.environ.get("HOME", "/tmp")
DOWNLOADS = os.path.join(HOME, "Downloads")
N = "plugin:notification|"


class Fixture:
    def __init__(self, program, bus):
        self.program, self.bus = program, bus
        self.console = self.local = None

    @property
    def shown(self):
        return [c for c in self.bus.notifications.recorder.snapshot() if c["method"] == "Notify"]

    def pages(self):
        return [("console", self.console), ("local", self.local)]


def wait_notify(fx, summary, timeout=20.0):
    return fx.bus.notifications.recorder.wait_for(
        lambda c: c["method"] == "Notify" and c["summary"] == summary, timeout, f"a notification {summary!r}")


def check_setup(fx):
    fx.local = fx.program.keep_splash()
    fx.program.service.wait_for_path(START_PATH)
    fx.program.start_page_released.set()
    fx.console = fx.program.main_page()
    fx.console.wait_for("document.readyState === 'complete' && !!window.__ORVANE__")


def check_notifications_do_their_job_from_both_pages(fx):
    for who, page in fx.pages():
        expect_equal([ok(page, N + k) for k in ("is_permission_granted", "permission_state", "request_permission",
                                                 "check_permissions")], [True, "granted", "granted", "granted"],
                     f"{who}: permission")
        expect_equal(ok(page, N + "notify", {"options": {"title": f"{who} hello", "body": "<b>as is</b>"}}), None,
                     "notify")
        hello = wait_notify(fx, f"{who} hello")
        expect_equal((hello["app"], hello["body"], hello["actions"]), ("Orvane", "<b>as is</b>", []), "notify call")

        ok(page, N + "register_action_types",
           {"types": [{"id": "reply", "actions": [{"id": "yes", "title": "Yes"}, {"id": "no"}]}]})
        page.evaluate("(async () => { const R = window.__ORVANE__; window.acted = []; window.received = [];"
                      " window.actedRef = R.channel(m => window.acted.push(m));"
                      " window.receivedRef = R.channel(m => window.received.push(m));"
                      " await R.invoke('plugin:notification|register_listener', {event: 'actionPerformed',"
                      " handler: window.actedRef});"
                      " await R.invoke('plugin:notification|register_listener', {event: 'notification',"
                      " handler: window.receivedRef}); return true; })()")
        seven = {"id": 7, "title": f"{who} seven", "actionTypeId": "reply", "extra": {"k": 1}}
        expect_equal(ok(page, N + "show", {"options": seven}), 7, "show answers the id")
        shown = wait_notify(fx, f"{who} seven")
        expect_equal(shown["actions"], ["yes", "Yes", "no", "no"], "actions of the type")
        page.wait_for("window.received.length === 1")
        expect_equal(page.evaluate("window.received[0]"), seven, "notification listener")
        active = ok(page, N + "get_active")
        expect_equal([n["title"] for n in active], [f"{who} hello", f"{who} seven"], "active")
        expect_equal(active[1], seven, "active record")

        fx.bus.invoke_action(shown["id"], "yes")
        page.wait_for("window.acted.length === 1")
        expect_equal(page.evaluate("window.acted[0]"), {"actionId": "yes", "notification": seven}, "action listener")

        ok(page, N + "show", {"options": dict(seven, title=f"{who} seven again")})
        expect_equal(wait_notify(fx, f"{who} seven again")["replaces"], shown["id"], "same id replaces")

        expect_equal(ok(page, N + "batch", {"notifications": [{"title": f"{who} b1"}, {"title": f"{who} b2"}]}),
                     None, "batch")
        first, second = wait_notify(fx, f"{who} b1"), wait_notify(fx, f"{who} b2")
        expect_equal(len(ok(page, N + "get_active")), 4, "active after the batch")

        ok(page, N + "remove_active", {"notifications": [7]})
        fx.bus.notifications.recorder.wait_for(
            lambda c: c == {"method": "CloseNotification", "id": shown["id"]}, what="CloseNotification of 7")
        fx.bus.dismiss(first["id"])  # the user closes one
        wait_until(lambda: len(ok(page, N + "get_active")) == 2, message="the dismissed notification to go")
        expect_equal(sorted(n["title"] for n in ok(page, N + "get_active")), [f"{who} b2", f"{who} hello"],
                     "the ones left")
        ok(page, N + "remove_active")
        fx.bus.notifications.recorder.wait_for(lambda c: c == {"method": "CloseNotification", "id": second["id"]},
                                               what="CloseNotification of the rest")
        expect_equal(ok(page, N + "get_active"), [], "nothing active")

        # A removed listener hears nothing more; a second one registered after it shows the action did arrive.
        page.evaluate("(async () => { const R = window.__ORVANE__; window.later = [];"
                      " await R.invoke('plugin:notification|remove_listener', {event: 'actionPerformed',"
                      " channelId: window.actedRef.__channel});"
                      " await R.invoke('plugin:notification|register_listener', {event: 'actionPerformed',"
                      " handler: R.channel(m => window.later.push(m))}); return true; })()")
        ok(page, N + "show", {"options": {"id": 8, "title": f"{who} eight", "actionTypeId": "reply"}})
        fx.bus.invoke_action(wait_notify(fx, f"{who} eight")["id"], "no")
        page.wait_for("window.later.length === 1")
        expect_equal(page.evaluate("window.acted.length"), 1, "removed listener")
        ok(page, N + "remove_active")

        # Mobile-only and scheduling keys: documented answers, nothing changes.
        expect_equal([ok(page, N + "get_pending"), ok(page, N + "cancel", {"notifications": [1, 2]}),
                      ok(page, N + "create_channel", {"id": "c", "name": "Chat", "importance": 3}),
                      ok(page, N + "list_channels"), ok(page, N + "delete_channel", {"id": "c"})],
                     [[], None, None, [], None], f"{who}: no-op keys")


LISTEN_BOTH = ("(async () => { const R = window.__ORVANE__; window.ownActed = []; window.ownReceived = [];"
               " for (const [event, list] of [['actionPerformed', window.ownActed],"
               " ['notification', window.ownReceived]]) await R.invoke('plugin:notification|register_listener',"
               " {event, handler: R.channel(m => list.push(m))}); return true; })()")


def check_a_page_sees_and_touches_only_its_own_notifications(fx):
    local, console = fx.local, fx.console
    for page in (local, console):
        page.evaluate(LISTEN_BOTH)
    ok(local, N + "register_action_types", {"types": [{"id": "reply", "actions": [{"id": "keep", "title": "Keep"}]}]})
    mine = {"id": 50, "title": "local fifty", "actionTypeId": "reply", "extra": {"secret": "local only"}}
    ok(local, N + "show", {"options": mine})
    local_shown = wait_notify(fx, "local fifty")

    # The console page's listeners and get_active do not see it; the same id and action type are the console's own.
    expect_equal(ok(console, N + "get_active"), [], "the console's active notifications")
    ok(console, N + "register_action_types", {"types": [{"id": "reply", "actions": [{"id": "taken"}]}]})
    ok(console, N + "show", {"options": {"id": 50, "title": "console fifty", "actionTypeId": "reply"}})
    console_shown = wait_notify(fx, "console fifty")
    expect_equal((console_shown["replaces"], console_shown["actions"]), (0, ["taken", "taken"]),
                 "the console's id 50: a new notification with its own actions")
    ok(console, N + "remove_active")
    fx.bus.notifications.recorder.wait_for(lambda c: c == {"method": "CloseNotification", "id": console_shown["id"]},
                                           what="CloseNotification of the console's own")
    # A later call that comes the same way: any CloseNotification of the local page's would have come before it.
    ok(local, N + "show", {"options": dict(mine, title="local fifty again")})
    again = wait_notify(fx, "local fifty again")
    expect_equal((again["replaces"], again["actions"]), (local_shown["id"], ["keep", "Keep"]),
                 "the local page's id 50 replaced in place, with its own actions")
    closed = [c for c in fx.bus.notifications.recorder.snapshot() if c["method"] == "CloseNotification"]
    assert {"method": "CloseNotification", "id": local_shown["id"]} not in closed, closed
    mine = dict(mine, title="local fifty again")
    expect_equal(ok(local, N + "get_active"), [mine], "the local page's active notifications")

    # Each page's listeners hear of its own notifications and actions only.
    ok(console, N + "show", {"options": {"id": 51, "title": "console fifty-one", "actionTypeId": "reply"}})
    fx.bus.invoke_action(again["id"], "keep")
    fx.bus.invoke_action(wait_notify(fx, "console fifty-one")["id"], "taken")
    console.wait_for("window.ownActed.length === 1")
    local.wait_for("window.ownActed.length === 1")
    expect_equal([n["title"] for n in console.evaluate("window.ownReceived")], ["console fifty", "console fifty-one"],
                 "notifications the console heard of")
    expect_equal(console.evaluate("window.ownActed.map(a => a.actionId)"), ["taken"], "actions the console heard of")
    expect_equal(local.evaluate("[window.ownReceived.map(n => n.title), window.ownActed]"),
                 [["local fifty", "local fifty again"], [{"actionId": "keep", "notification": mine}]],
                 "what the local page heard")
    for page in (local, console):
        ok(page, N + "remove_active")


def check_a_page_keeps_a_bounded_number_of_notifications_of_bounded_size(fx):
    page = fx.console
    shown = len(fx.shown)
    big = "x" * (64 * 1024)
    expect_equal(page.invoke(N + "show", {"options": {"title": "too big", "extra": big}}),
                 ("error", "invalid type for key options: expected a notification of at most 64 KiB as JSON"), "show")
    expect_equal(page.invoke(N + "batch", {"notifications": [{"title": "fine"}, {"title": "too big", "extra": big}]}),
                 ("error", "invalid type for key notifications[1]: expected a notification of at most 64 KiB as JSON"),
                 "batch")
    # Within the bound: just under 64 KiB of extra keys is kept and handed back whole.
    near = "y" * (63 * 1024)
    ok(page, N + "show", {"options": {"id": 999, "title": "near the bound", "extra": near}})
    near_shown = wait_notify(fx, "near the bound")
    expect_equal(len(fx.shown), shown + 1, "notifications shown by refused calls")
    expect_equal(ok(page, N + "get_active"), [{"id": 999, "title": "near the bound", "extra": near}], "active")

    # At most 64 kept: each further one forgets the oldest, which stays on screen.
    ids = list(range(1000, 1064))
    for start in (0, 32):
        ok(page, N + "batch", {"notifications": [{"id": i, "title": f"kept {i}"} for i in ids[start:start + 32]]})
    last = wait_notify(fx, "kept 1063")
    expect_equal([n["id"] for n in ok(page, N + "get_active")], ids, "the newest 64, the oldest forgotten")
    ok(page, N + "remove_active")
    fx.bus.notifications.recorder.wait_for(lambda c: c == {"method": "CloseNotification", "id": last["id"]},
                                           what="CloseNotification of the newest")
    closed = [c["id"] for c in fx.bus.notifications.recorder.snapshot() if c["method"] == "CloseNotification"]
    assert near_shown["id"] not in closed, "the forgotten notification was taken down"
    expect_equal(ok(page, N + "get_active"), [], "nothing active")


BAD_ARGUMENTS = [
    (N + "notify", {"options": "x"}, "invalid type for key options: expected an object"),
    (N + "show", {}, "missing required key options"),
    (N + "show", {"options": {"title": 5}}, "invalid type for key options.title: expected a string"),
    (N + "show", {"options": {"id": 2 ** 40}}, "invalid type for key options.id: expected a 32-bit integer"),
    (N + "batch", {"notifications": [{"title": "fine"}, {"body": []}]},
     "invalid type for key notifications[1].body: expected a string"),
    (N + "batch", {}, "missing required key notifications"),
    (N + "cancel", {"notifications": "all"}, "invalid type for key notifications: expected an array of notification ids"),
    (N + "remove_active", {"notifications": [{"id": "7"}]},
     "invalid type for key notifications: expected an array of notification ids"),
    (N + "register_action_types", {"types": [{"id": "x"}]},
     "invalid type for key types: expected action types with an `id` and `actions`"),
    (N + "register_action_types", {"types": [{"id": "x", "actions": [{"title": "no id"}]}]},
     "invalid type for key types: expected actions with a non-empty `id`"),
    (N + "register_listener", {"event": "clicked", "handler": 1}, "unknown notification event `clicked`"),
    (N + "register_listener", {"event": "notification"}, "missing required key handler"),
    (N + "remove_listener", {"event": "notification"}, "missing required key channelId"),
    (N + "create_channel", {"id": "c"}, "missing required key name"),
    (N + "delete_channel", {"id": 3}, "invalid type for key id: expected a string"),
    ("plugin:opener|reveal_item_in_dir", {"paths": []},
     "invalid type for key paths: expected a non-empty array of strings"),
    ("plugin:opener|reveal_item_in_dir", {}, "missing required key path"),
]
LOCAL_BAD_ARGUMENTS = [
    ("plugin:opener|reveal_item_in_dir", {"path": "relative/file"}, "path must be absolute: relative/file"),
    ("plugin:opener|reveal_item_in_dir", {"path": "/no/such/file"}, "path does not exist: /no/such/file"),
    ("plugin:dialog|open", {"options": {"filters": [{"name": "x", "extensions": ["a b"]}]}},
     "invalid type for key options.filters: expected extensions without dots, blanks or brackets"),
    ("plugin:dialog|open", {"options": {"multiple": "yes"}}, "invalid type for key options.multiple: expected a boolean"),
    ("plugin:dialog|save", {"options": {"title": 5}}, "invalid type for key options.title: expected a string"),
    ("plugin:updater|download", {"rid": 999, "onEvent": 1},
     "The update is no longer available; check for updates again."),
    ("plugin:updater|install", {"rid": 999}, "The update is no longer available; check for updates again."),
    ("plugin:updater|download", {"onEvent": 1}, "missing required key rid"),
    ("plugin:updater|install", {"rid": "1"}, "invalid type for key rid: expected a non-negative integer"),
]
# A remote page learns nothing of local paths from a failed reveal: one text for every failure.
CONSOLE_BAD_ARGUMENTS = [
    ("plugin:opener|reveal_item_in_dir", {"path": "relative/file"}, "the items could not be revealed"),
    ("plugin:opener|reveal_item_in_dir", {"path": "/no/such/file"}, "the items could not be revealed"),
]
LOCAL_TOOLS_ONLY = ["plugin:dialog|open", "plugin:dialog|save", "plugin:updater|download", "plugin:updater|install"]


def check_bad_arguments_are_refused_and_change_nothing(fx):
    ok(fx.local, N + "show", {"options": {"id": 40, "title": "stays"}})
    shown, revealed = len(fx.shown), len(fx.bus.file_manager.recorder.snapshot())
    for who, page in fx.pages():
        for command, args, error in BAD_ARGUMENTS + (LOCAL_BAD_ARGUMENTS if who == "local" else CONSOLE_BAD_ARGUMENTS):
            expect_equal(page.invoke(command, args), ("error", error), f"{who}: {command} {args!r}")
    for command in LOCAL_TOOLS_ONLY:
        expect_equal(fx.console.invoke(command, {}), ("error", f"Command {command} not allowed by ACL"), command)
    expect_equal(len(fx.shown), shown, "notifications shown by refused calls")
    expect_equal(len(fx.bus.file_manager.recorder.snapshot()), revealed, "files revealed by refused calls")
    expect_equal([n["id"] for n in ok(fx.local, N + "get_active")], [40], "active after refused calls")
    ok(fx.local, N + "remove_active")


def check_files_are_revealed_in_the_file_manager(fx):
    # The console reveals only inside the download folder; the program's own page anywhere. The folder goes again:
    # the download check wants to make it itself.
    recorder = fx.bus.file_manager.recorder
    os.makedirs(DOWNLOADS)
    try:
        for who, page in fx.pages():
            folder = HOME if who == "local" else DOWNLOADS
            picked, other = (os.path.join(folder, name) for name in ("pick me.txt", "other.txt"))
            for path in (picked, other):
                with open(path, "w") as out:
                    out.write("x")
            before = len(recorder.snapshot())
            expect_equal(ok(page, "plugin:opener|reveal_item_in_dir", {"path": picked}), None, who)
            ok(page, "plugin:opener|reveal_item_in_dir", {"paths": [picked, other]})
            expect_equal([c["uris"] for c in recorder.snapshot()[before:]],
                         [["file://" + picked.replace(" ", "%20")],
                          ["file://" + picked.replace(" ", "%20"), "file://" + other]], f"{who}: ShowItems")
    finally:
        shutil.rmtree(DOWNLOADS)
        for name in ("pick me.txt", "other.txt"):
            os.remove(os.path.join(HOME, name))


def dialog(fx, script_args, title, keys):
    """Opens a file dialog from the local page, answers it with `keys` and returns the call's answer."""
    fx.local.evaluate("window.dialogAnswer = undefined; window.__ORVANE__.invoke(%s).then("
                      "v => { window.dialogAnswer = {ok: true, v}; }, e => { window.dialogAnswer = {ok: false, v: e};"
                      " }); true" % script_args)
    window = x11.wait_visible_count("^" + title + "$", 1)[0]
    x11.xdotool("windowfocus", "--sync", window)
    x11.key(keys)
    fx.local.wait_for("window.dialogAnswer !== undefined")
    return fx.local.evaluate("window.dialogAnswer")


def check_file_dialogs_answer_with_the_chosen_path(fx):
    existing = os.path.join(HOME, "existing.txt")
    with open(existing, "w") as out:
        out.write("x")
    new = os.path.join(HOME, "new.txt")
    expect_equal(dialog(fx, "'plugin:dialog|open', {options: {title: 'Pick one', defaultPath: %r}}" % existing,
                        "Pick one", "Return"), {"ok": True, "v": existing}, "open")
    expect_equal(dialog(fx, "'plugin:dialog|save', {options: {title: 'Save as', defaultPath: %r, filters:"
                            " [{name: 'Text', extensions: ['txt']}]}}" % new, "Save as", "Return"),
                 {"ok": True, "v": new}, "save")
    assert not os.path.exists(new), "a save dialog only names the file"
    expect_equal(dialog(fx, "'plugin:dialog|open', {options: {title: 'Cancel me', directory: true}}", "Cancel me",
                        "Escape"), {"ok": True, "v": None}, "cancelled")


def attachment(name, body):
    def serve(request):
        return Response(200, body, "application/octet-stream",
                        {"Content-Disposition": f'attachment; filename="{name}"'})
    return serve


def start_download(page, path):
    page.evaluate("(() => { const a = document.createElement('a'); a.href = %r; document.body.append(a); a.click();"
                  " a.remove(); return true; })()" % path)


def downloaded():
    return sorted(os.listdir(DOWNLOADS)) if os.path.isdir(DOWNLOADS) else []


def check_downloads_land_in_the_download_folder(fx):
    service = fx.program.service
    # A file where the folder should be: the download is refused and the user told so.
    with open(DOWNLOADS, "w") as blocker:
        blocker.write("not a folder")
    service.route("GET", "/orvane/files/blocked", attachment("blocked.txt", b"blocked"))
    start_download(fx.console, "/orvane/files/blocked")
    failed = wait_notify(fx, "Download failed")
    assert "blocked.txt" in failed["body"], failed
    os.remove(DOWNLOADS)

    cases = [("report", "report.txt", b"first"), ("again", "report.txt", b"second"), ("parent", "../../x", b"up"),
             ("absolute", "/tmp/evil.sh", b"abs"), ("dots", "..", b"dots")]
    for route, name, body in cases:
        service.route("GET", f"/orvane/files/{route}", attachment(name, body))
    for index, (route, name, body) in enumerate(cases):
        start_download(fx.console, f"/orvane/files/{route}")
        wait_until(lambda: sum(c["summary"] == "Download finished" for c in fx.shown) == index + 1, 30,
                   message=f"the download of {name!r} to finish")
    files = downloaded()
    contents = {}
    for name in files:
        with open(os.path.join(DOWNLOADS, name), "rb") as saved:
            contents[saved.read()] = name
    expect_equal(sorted(contents), sorted(body for _, _, body in cases), f"saved files {files}")
    expect_equal((contents[b"first"], contents[b"second"]), ("report.txt", "report (1).txt"), "unique names")
    for name in files:
        assert "/" not in name and not name.startswith("."), name
    for outside in (os.path.join(HOME, "x"), "/x", "/tmp/x", "/tmp/evil.sh", os.path.join(HOME, "..")):
        assert not os.path.isfile(outside), f"{outside} was written"
    started = [c for c in fx.shown if c["summary"] == "Download started"]
    assert len(started) == len(cases), started


NOTIFICATION_PERMISSION = "Notification.requestPermission()"


def check_console_grant_holds_only_on_the_default_port(fx):
    main = fx.console
    # The web engine's own notification permission follows the notification grant: the console host, not another port.
    expect_equal(main.evaluate(NOTIFICATION_PERMISSION), "granted", "web notifications on the console host")
    other_port = f"https://{CONSOLE_HOST}:8443/orvane/other-port"
    main.evaluate(f"location.href = {other_port!r}; true")
    wait_until(lambda: main.evaluate("location.href") == other_port and main.evaluate("!!window.__ORVANE__"),
               message="main on the other port")
    shown = len(fx.shown)
    for command, args in [(N + "notify", {"options": {"title": "other port"}}),
                          ("plugin:window|set_title", {"value": "x"}), ("plugin:event|listen", {"event": "a",
                                                                                                 "handler": 1}),
                          ("plugin:opener|open_url", {"url": "https://example.com/"})]:
        expect_equal(main.invoke(command, args), ("error", f"Command {command} not allowed by ACL"), command)
    expect_equal(main.evaluate(NOTIFICATION_PERMISSION), "denied", "web notifications on the other port")
    expect_equal(len(fx.shown), shown, "notifications from the other port")


def main(executable):
    other_port = StandInService(port=8443)
    other_port.route("GET", "/orvane/other-port", console_page)
    with DesktopBus() as bus, other_port, Program(executable, hold_start_page=True) as program:
        failed = run_checks(globals(), Fixture(program, bus))
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
        return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
