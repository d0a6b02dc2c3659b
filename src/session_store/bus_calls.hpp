#pragma once

#include <chrono>
#include <expected>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GError GError;

namespace orvane::session_store {

// The message of a GLib error, or `fallback` when there is none; frees the error.
std::string take_error(GError* error, const char* fallback);

// Whether some connection owns the bus name `name`, asked of the bus itself, waiting at most `timeout_ms`.
std::expected<bool, std::string> name_has_owner(GDBusConnection* bus, const std::string& name, int timeout_ms);

// A deadline as a GDBus time-out in milliseconds.
int dbus_timeout_ms(std::chrono::milliseconds limit);

} // namespace orvane::session_store
