/*
 * Hands a launch's activation token to the display server before a window is raised. On X11 the
 * token is written as a property of the window; on Wayland it is left in the environment for Qt's
 * plugin. Other platforms, and empty tokens, get nothing.
 */
#include "framework/services/activation.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace orvane::framework::services {
namespace {

// Looks up the atom for `name` and creates it when absent, since only_if_exists is 0. Any failure
// gives XCB_ATOM_NONE, and free accepts the null reply.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    free(reply);
    return atom;
}

void prepare_x11(QWidget& window, const QString& token) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    // winId makes Qt create a native window when the widget has none yet, so the property lands on
    // the window that gets mapped.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const QByteArray value = token.toUtf8();
    const xcb_atom_t startup_id = intern(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = intern(connection, "UTF8_STRING");
    if (startup_id != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, startup_id, utf8, 8,
                            static_cast<uint32_t>(value.size()), value.constData());
    }
    // Flushing sends the request to the server at once rather than with a later batch.
    xcb_flush(connection);
}

} // namespace

void prepare_activation(QWidget& window, const QString& token) {
    if (token.isEmpty()) {
        return;
    }
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        prepare_x11(window, token);
    } else if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        // Qt's Wayland plugin takes the token from here on the next activation and then clears it.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
}

} // namespace orvane::framework::services
