/*
 * Shows a menu as a popup at a window point or at the cursor, and installs it as the menu bar of
 * one window or of every window. Each window's bar is a single QMenuBar child, created on first
 * use. The named "window-menu" table records which menu each window label shows, and "app-menu"
 * holds the application menu. When a window switches menus, its bar is removed from the old menu's
 * bars list before it is added to the new one, so later rebuilds of the old menu leave it alone.
 */
#include "framework/detail/facilities/menu/popups_and_bars.hpp"

#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/menu/node_arg.hpp"

#include <QCursor>
#include <QLayout>

namespace orvane::framework::detail::menu {

namespace {

// Fails the call itself when no window is found, so callers only check for null.
std::shared_ptr<WindowSlot> target_window(const PageCall& call) {
    return call.window_arg("window", "window not found");
}

} // namespace

void popup(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    const auto slot = target_window(call);
    if (!slot) {
        return;
    }
    WindowHost& host = *slot->host;
    // Without an "at" point, the menu opens at the mouse cursor.
    QPoint global = QCursor::pos();
    const auto at = call.args.find("at");
    if (at != call.args.end() && !at->is_null()) {
        // {"Logical": {x, y}}, {"Physical": {x, y}} or a plain {x, y} in logical pixels; relative to the window.
        const Json* point = &*at;
        double scale = 1.0;
        if (at->is_object() && at->contains("Physical")) {
            point = &(*at)["Physical"];
            // Physical coordinates are divided by the device pixel ratio to get logical ones. At
            // ratio 2, {x: 200, y: 100} becomes window point (100, 50).
            scale = host.devicePixelRatioF();
        } else if (at->is_object() && at->contains("Logical")) {
            point = &(*at)["Logical"];
        }
        const auto x = point->is_object() ? number_arg(*point, "x") : std::expected<double, std::string>();
        const auto y = point->is_object() ? number_arg(*point, "y") : std::expected<double, std::string>();
        if (!point->is_object() || !x || !y) {
            return call.fail("invalid type for key at: expected a position");
        }
        // The integer cast truncates the values. The window point is then mapped to screen
        // coordinates for QMenu::popup.
        global = host.mapToGlobal(QPoint(static_cast<int>(*x / scale), static_cast<int>(*y / scale)));
    }
    menu->menu->popup(global);
    call.ok();
}

namespace {

// The menu bar of a window shows `menu`; answers the menu it showed before, if any.
Json set_window_menu(const PageCall& call, WindowSlot& slot, const std::shared_ptr<MenuContainerNode>& menu) {
    // The previous menu is read before the table changes, so that it can be answered. The answer
    // has [rid, id] and no kind.
    auto& shown = call.runtime.resources().named("window-menu");
    Json previous;
    if (const auto found = shown.find(slot.label); found != shown.end()) {
        const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second);
        if (old) {
            previous = Json::array({call.runtime.resources().id_for(call.owner(), old), old->id});
        }
    }
    // FindDirectChildrenOnly with the fixed object name finds only the bar created below, not a
    // menu bar nested deeper in the window.
    auto* bar = slot.host->findChild<QMenuBar*>(QStringLiteral("orvane-menu-bar"), Qt::FindDirectChildrenOnly);
    if (bar == nullptr) {
        bar = new QMenuBar(slot.host.data());
        bar->setObjectName(QStringLiteral("orvane-menu-bar"));
        slot.host->layout()->setMenuBar(bar);
    }
    if (const auto found = shown.find(slot.label); found != shown.end()) {
        if (const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second)) {
            // Without this step, the old menu's next rebuild would refill a bar that now shows
            // another menu.
            std::erase_if(old->bars, [bar](const QPointer<QMenuBar>& b) { return b == bar; });
        }
    }
    menu->bars.emplace_back(bar);
    shown[slot.label] = menu;
    // Rebuilding after the bar is added fills the bar with this menu's items.
    menu->rebuild();
    bar->show();
    return previous;
}

} // namespace

void set_as_window_menu(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    // Submenus and items cannot be bars, because a bar shows a top-level Menu's items directly.
    if (menu->kind != MenuKind::Menu) {
        return call.fail("only a Menu can be a window's menu bar");
    }
    const auto slot = target_window(call);
    if (!slot) {
        return;
    }
    call.ok(set_window_menu(call, *slot, menu));
}

void set_as_app_menu(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    if (menu->kind != MenuKind::Menu) {
        return call.fail("only a Menu can be the application menu");
    }
    auto& app_menu = call.runtime.resources().named("app-menu");
    Json previous;
    // The application menu is stored under the empty key.
    if (const auto found = app_menu.find(""); found != app_menu.end()) {
        const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second);
        previous = Json::array({call.runtime.resources().id_for(call.owner(), old), old->id});
    }
    app_menu[""] = menu;
    // Each window with a live host gets the menu now. What those windows showed before is
    // discarded; only the previous application menu is answered.
    for (const auto& slot : call.runtime.window_slots()) {
        if (slot->host) {
            (void)set_window_menu(call, *slot, menu);
        }
    }
    call.ok(previous);
}

} // namespace orvane::framework::detail::menu
