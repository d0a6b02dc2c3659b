/*
 * Small helpers for synchronous GDBus calls: take_error turns a GError into text and frees it,
 * name_has_owner asks the bus daemon whether a name is taken, and dbus_timeout_ms turns a chrono
 * limit into GDBus's int milliseconds.
 */
#include "session_store/bus_calls.hpp"

#include <algorithm>
#include <gio/gio.h>

namespace orvane::session_store {

std::string take_error(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

std::expected<bool, std::string> name_has_owner(GDBusConnection* bus, const std::string& name, int timeout_ms) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
    // A null reply means GLib has filled in error, which take_error consumes here.
    if (!reply)
        return std::unexpected(take_error(error, "D-Bus call failed"));
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

int dbus_timeout_ms(std::chrono::milliseconds limit) {
    // Clamped to 1 through G_MAXINT, so a zero or past deadline still waits 1 ms instead of
    // passing a value GDBus reads as its default, and a huge one means no time-out.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 1, G_MAXINT));
}

} // namespace orvane::session_store
