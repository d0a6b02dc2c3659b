"""A StatusNotifierWatcher on the sandbox's session bus, as the tray of a Wayland desktop (KDE Plasma, GNOME
with its AppIndicator extension, waybar) runs it, with a host registered; and the reading of a registered
item and its com.canonical.dbusmenu menu, as such a host does."""

from .dbus_service import BusObject, BusService, GLib
from .testing import wait_until

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>"""


class StatusNotifierWatcher(BusObject):
    xml = XML

    def __init__(self):
        self.items = []  # (bus name, object path) of each registration
        self.bus = BusService(WATCHER)
        self.bus.export("/StatusNotifierWatcher", self)

    def __enter__(self):
        self.bus.__enter__()
        return self

    def __exit__(self, *exc):
        self.bus.__exit__(*exc)

    def call(self, service, sender, path, interface, method, parameters, invocation):
        (name,) = parameters.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item may name its bus name or only its object path (then the sender is the bus name).
            item = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
            self.items.append(item)
            invocation.return_value(None)
            service.emit("/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered", "(s)", (item[0] + item[1],))
        else:
            invocation.return_value(None)

    def get_property(self, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [bus + path for bus, path in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def wait_item(self, timeout=60.0):
        wait_until(lambda: self.items, timeout, message="a StatusNotifierItem to register")
        return StatusNotifierItem(self.bus, *self.items[0])


class StatusNotifierItem:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path

    def property(self, name):
        return self.bus.call(self.name, self.path, "org.freedesktop.DBus.Properties", "Get", "(ss)", (ITEM, name))[0]

    def activate(self):
        """A left click on the icon."""
        self.bus.call(self.name, self.path, ITEM, "Activate", "(ii)", (0, 0), reply="()")

    def menu(self):
        """The menu's items as (id, label) pairs, in order, as GetLayout gives them."""
        path = self.property("Menu")
        _, (_, _, children) = self.bus.call(self.name, path, MENU, "GetLayout", "(iias)", (0, -1, []),
                                            reply="(u(ia{sv}av))")
        items = []
        for child in children:
            item_id, props, _ = child
            if props.get("visible", True) and props.get("type", "standard") != "separator":
                items.append((item_id, props.get("label", "")))
        return items

    def choose(self, label):
        """Clicks the menu item with this label, as the host does when the user picks it."""
        path = self.property("Menu")
        for item_id, text in self.menu():
            if text == label:
                self.bus.call(self.name, path, MENU, "Event", "(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0),
                              reply="()")
                return
        raise AssertionError(f"no menu item {label!r} in {self.menu()}")
