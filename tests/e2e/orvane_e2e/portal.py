"""A desktop portal with the GlobalShortcuts interface on the sandbox's session bus, as xdg-desktop-portal offers
it: sessions and binds answered through Request objects, shortcuts fired with Activated and Deactivated."""

import threading
import time

from .dbus_service import BusObject, BusService, GLib, request_path
from .testing import wait_until

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SUCCESS, CANCELLED = 0, 1

XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

SESSION_XML = """<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}" name="details"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""


class _Session(BusObject):
    xml = SESSION_XML

    def __init__(self, portal):
        self.portal = portal

    def call(self, service, sender, path, interface, method, parameters, invocation):
        self.portal.closed.append(path)
        invocation.return_value(None)

    def get_property(self, interface, name):
        return GLib.Variant("u", 1)


class ShortcutsPortal(BusObject):
    """`bind_answer` is SUCCESS (the shortcuts whose preferred trigger is in `granted` granted with it, all when
    `granted` is None) or CANCELLED (the user said no). Until `release_binds()` the answer to a bind is held back,
    as while the user looks at the dialog."""

    xml = XML

    def __init__(self, bind_answer=SUCCESS, hold_binds=False, granted=None):
        self.bind_answer = bind_answer
        self.granted = granted
        self.sessions = []  # (sender, session path, options)
        self.binds = []  # (sender, session path, [(id, properties)], parent window)
        self.closed = []
        self._held = []
        self._release = threading.Event()
        if not hold_binds:
            self._release.set()
        self.bus = BusService(SERVICE)
        self.bus.export(PATH, self)

    def __enter__(self):
        self.bus.__enter__()
        return self

    def __exit__(self, *exc):
        self.bus.__exit__(*exc)

    def get_property(self, interface, name):
        return GLib.Variant("u", 1) if name == "version" else None

    def call(self, service, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        options = args[-1]
        handle = request_path(sender, options.get("handle_token", f"t{len(self.sessions) + len(self.binds)}"))
        invocation.return_value(GLib.Variant("(o)", (handle,)))
        if method == "CreateSession":
            session = (f"/org/freedesktop/portal/desktop/session/{sender[1:].replace('.', '_')}/"
                       f"{options['session_handle_token']}")
            service.register(session, _Session(self))
            self.sessions.append((sender, session, options))
            self._respond(sender, handle, SUCCESS, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, parent, _ = args
            self.binds.append((sender, session, shortcuts, parent))
            if self.bind_answer == SUCCESS:
                granted = [(id_, {"description": GLib.Variant("s", props.get("description", "")),
                                  "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                           for id_, props in shortcuts
                           if self.granted is None or props.get("preferred_trigger") in self.granted]
                results = {"shortcuts": GLib.Variant("a(sa{sv})", granted)}
            else:
                results = {}
            answer = lambda: self._respond(sender, handle, self.bind_answer, results)  # noqa: E731
            if self._release.is_set():
                answer()
            else:
                self._held.append(answer)
        else:
            self._respond(sender, handle, SUCCESS, {"shortcuts": GLib.Variant("a(sa{sv})", [])})

    def _respond(self, sender, handle, code, results):
        self.bus.emit(handle, REQUEST, "Response", "(ua{sv})", (code, results), destination=sender)

    def release_binds(self):
        self._release.set()
        held, self._held = self._held, []
        for answer in held:
            self.bus.later(0, answer)

    def wait_bind(self, timeout=30.0):
        wait_until(lambda: self.binds, timeout, message="a BindShortcuts call")
        return self.binds[0]

    def shortcut_id(self, trigger):
        """The id under which the program bound the shortcut with this preferred trigger."""
        _, _, shortcuts, _ = self.wait_bind()
        for id_, props in shortcuts:
            if props.get("preferred_trigger") == trigger:
                return id_
        raise AssertionError(f"no shortcut bound with trigger {trigger!r}: {shortcuts}")

    def press(self, trigger):
        """The user presses and releases the combination: Activated, then Deactivated."""
        sender, session, _, _ = self.wait_bind()
        shortcut = self.shortcut_id(trigger)
        stamp = int(time.monotonic() * 1000)
        for signal in ("Activated", "Deactivated"):
            self.bus.emit(PATH, INTERFACE, signal, "(osta{sv})", (session, shortcut, stamp, {}))
