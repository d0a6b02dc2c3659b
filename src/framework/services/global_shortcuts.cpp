#include "framework/services/global_shortcuts.hpp"

#include "framework/services/portal_global_shortcuts.hpp"
#include "framework/services/x11_global_shortcuts.hpp"

namespace orvane::framework::services {

std::unique_ptr<GlobalShortcuts> make_global_shortcuts(QObject* parent) {
    // Under XWayland an X grab sees keys only while the program has focus; the portal reaches the compositor.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (PortalGlobalShortcuts::offered(bus)) {
        return std::make_unique<PortalGlobalShortcuts>(bus, parent);
    }
    return std::make_unique<X11GlobalShortcuts>(parent);
}

} // namespace orvane::framework::services
