"""Stand-ins for the desktop's notification server and file manager on the sandbox's session bus.

Each records what it was asked, under a lock, so tests can wait for a call; the notification server can also send
the signals a real one sends when the user clicks an action or a notification goes away.
"""

import threading

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
FILE_MANAGER = "org.freedesktop.FileManager1"


class _Recorder:
    def __init__(self):
        self.calls = []
        self._changed = threading.Condition()

    def record(self, entry):
        with self._changed:
            self.calls.append(entry)
            self._changed.notify_all()

    def snapshot(self):
        with self._changed:
            return list(self.calls)

    def wait_for(self, predicate, timeout=20.0, what="a call"):
        with self._changed:
            if not self._changed.wait_for(lambda: any(predicate(c) for c in self.calls), timeout):
                raise AssertionError(f"timed out waiting for {what}; calls: {self.calls}")
            return next(c for c in self.calls if predicate(c))


class NotificationServer(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.recorder = _Recorder()
        self.next_id = 100

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout):
        if replaces_id:
            server_id = int(replaces_id)
        else:
            self.next_id += 1
            server_id = self.next_id
        self.recorder.record({"method": "Notify", "id": server_id, "app": str(app_name), "replaces": int(replaces_id),
                              "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions]})
        return dbus.UInt32(server_id)

    @dbus.service.method(NOTIFICATIONS, in_signature="u", out_signature="")
    def CloseNotification(self, server_id):
        self.recorder.record({"method": "CloseNotification", "id": int(server_id)})
        self.NotificationClosed(server_id, dbus.UInt32(3))

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return "stand-in", "orvane-e2e", "1", "1.2"

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, server_id, action):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, server_id, reason):
        pass


class FileManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.recorder = _Recorder()

    @dbus.service.method(FILE_MANAGER, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.recorder.record({"method": "ShowItems", "uris": [str(u) for u in uris]})


class DesktopBus:
    """Owns both names on the session bus while the `with` block runs."""

    def __enter__(self):
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self._loop = GLib.MainLoop()
        self._bus = dbus.SessionBus()
        self._names = [dbus.service.BusName(NOTIFICATIONS, self._bus), dbus.service.BusName(FILE_MANAGER, self._bus)]
        self.notifications = NotificationServer(self._bus)
        self.file_manager = FileManager(self._bus)
        self._thread = threading.Thread(target=self._loop.run, daemon=True)
        self._thread.start()
        return self

    def _on_loop(self, fn):
        done = threading.Event()

        def run():
            fn()
            done.set()
            return False

        GLib.idle_add(run)
        if not done.wait(10):
            raise AssertionError("the stand-in bus loop did not run")

    def invoke_action(self, server_id, action):
        """The user clicked `action` on the notification the server numbered `server_id`."""
        self._on_loop(lambda: self.notifications.ActionInvoked(dbus.UInt32(server_id), action))

    def dismiss(self, server_id):
        """The user closed a notification (reason 2)."""
        self._on_loop(lambda: self.notifications.NotificationClosed(dbus.UInt32(server_id), dbus.UInt32(2)))

    def __exit__(self, *exc):
        self._loop.quit()
        self._thread.join(5)
