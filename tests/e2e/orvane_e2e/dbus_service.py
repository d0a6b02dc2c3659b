"""Stand-ins for desktop services on the sandbox's session bus, through GDBus (python3-gi).

`BusService(name, objects)` owns `name` and exports objects given as {path: (introspection XML, handler)}; the
handler gets (connection, sender, path, interface, method, parameters, invocation) and answers through the
invocation, and may return a value for properties through `get_property(interface, name)`. A GLib main loop runs
in a thread of its own; `emit()` may be called from any thread."""

import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


class BusObject:
    """One exported object: methods go to `call`, properties to `get_property`."""

    xml = ""

    def call(self, service, sender, path, interface, method, parameters, invocation):
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", f"no method {method}")

    def get_property(self, interface, name):
        return None


class BusService:
    def __init__(self, name):
        self.name = name
        self.objects = {}
        self.connection = None
        self._owned = threading.Event()
        self._lost = threading.Event()
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        self._thread = None
        self._owner_id = 0

    def export(self, path, obj):
        self.objects[path] = obj
        return obj

    def __enter__(self):
        ready = threading.Event()
        failure = []

        def run():
            self._context.push_thread_default()
            try:
                # A connection of its own, so that the name and the objects go away with it.
                self.connection = Gio.DBusConnection.new_for_address_sync(
                    Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
                    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                    None, None)
                for path, obj in self.objects.items():
                    self._register(path, obj)
                self._owner_id = Gio.bus_own_name_on_connection(
                    self.connection, self.name, Gio.BusNameOwnerFlags.NONE,
                    lambda *_: self._owned.set(), lambda *_: self._lost.set())
            except Exception as error:  # noqa: BLE001 - reported to the starting thread
                failure.append(error)
            ready.set()
            if not failure:
                self._loop.run()
            self._context.pop_thread_default()

        self._thread = threading.Thread(target=run, daemon=True, name=f"bus {self.name}")
        self._thread.start()
        ready.wait(20)
        if failure:
            raise failure[0]
        if not self._owned.wait(20) or self._lost.is_set():
            raise AssertionError(f"could not own {self.name} on the session bus")
        return self

    def register(self, path, obj):
        """Exports another object while the service runs; called from the service's own loop."""
        self.objects[path] = obj
        self._register(path, obj)

    def _register(self, path, obj):
        info = Gio.DBusNodeInfo.new_for_xml(obj.xml)
        for interface in info.interfaces:
            self.connection.register_object(
                path, interface,
                lambda connection, sender, object_path, interface_name, method, parameters, invocation:
                    obj.call(self, sender, object_path, interface_name, method, parameters, invocation),
                lambda connection, sender, object_path, interface_name, name: obj.get_property(interface_name, name),
                None)

    def later(self, seconds, function):
        """Runs `function` on the service's loop after `seconds` (an answer that comes late)."""
        def fire(*_):
            function()
            return False

        source = GLib.timeout_source_new(int(seconds * 1000))
        source.set_callback(fire)
        source.attach(self._context)

    def emit(self, path, interface, signal, signature, values, destination=None):
        self.connection.emit_signal(destination, path, interface, signal, GLib.Variant(signature, values))
        self.connection.flush_sync(None)

    def call(self, name, path, interface, method, signature=None, values=None, reply="(v)"):
        """A call to another client of the bus, from the test's thread; returns the unpacked answer."""
        connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        parameters = GLib.Variant(signature, values) if signature else None
        result = connection.call_sync(name, path, interface, method, parameters, GLib.VariantType(reply),
                                      Gio.DBusCallFlags.NONE, 10000, None)
        return result.unpack()

    def __exit__(self, *exc):
        if self._owner_id:
            Gio.bus_unown_name(self._owner_id)
        self._loop.quit()
        self._thread.join(10)
        if self.connection is not None:
            self.connection.close_sync(None)


def request_path(sender, token):
    """The path of a portal Request object as the portal conventions build it."""
    return f"/org/freedesktop/portal/desktop/request/{sender[1:].replace('.', '_')}/{token}"
