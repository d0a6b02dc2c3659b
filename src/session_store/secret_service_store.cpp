#include "session_store/secret_service_store.hpp"

#include "session_store/session_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <libsecret/secret.h>

namespace orvane::session_store {
namespace {

constexpr int probe_timeout_ms = 1000;
constexpr const char* secrets_name = "org.freedesktop.secrets";

const SecretSchema* schema() {
    // DONT_MATCH_NAME: lookups match on the two attributes alone, so items written by other tools
    // (secret-tool store service ... username ...) are found too.
    static const SecretSchema s = {"app.veldaro.orvane.desktop.Session",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

std::string take_error(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

class SecretServiceEntry final : public CredentialEntry {
public:
    SecretServiceEntry(std::string service, std::string user) : service_(std::move(service)), user_(std::move(user)) {}

    std::expected<std::string, ReadFailure> read() override {
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", service_.c_str(),
                                                                "username", user_.c_str(), nullptr);
        if (error)
            return std::unexpected(ReadFailure{ReadFailure::Kind::Other, take_error(error, "Secret Service error")});
        if (!value)
            return std::unexpected(
                ReadFailure{ReadFailure::Kind::NoEntry, "No matching entry found in secure storage"});
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string text(bytes, length);
        secret_value_unref(value);
        // The entries hold text; bytes written by another program that are not UTF-8 are a failed read.
        if (!is_valid_utf8(text))
            return std::unexpected(ReadFailure{ReadFailure::Kind::Other, "The stored secret is not valid UTF-8"});
        return text;
    }

    std::expected<void, std::string> write(std::string_view secret) override {
        // The binary form keeps NUL characters, which the C-string password calls would cut off.
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        const std::string label = "Orvane session (" + user_ + ")";
        GError* error = nullptr;
        const gboolean ok =
            secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                                              &error, "service", service_.c_str(), "username", user_.c_str(), nullptr);
        secret_value_unref(value);
        if (!ok)
            return std::unexpected(take_error(error, "Secret Service refused the secret"));
        return {};
    }

    void remove() override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "username", user_.c_str(),
                                   nullptr);
        if (error)
            g_error_free(error);
    }

private:
    std::string service_;
    std::string user_;
};

class UnavailableEntry final : public CredentialEntry {
public:
    explicit UnavailableEntry(std::string reason) : reason_(std::move(reason)) {}
    std::expected<std::string, ReadFailure> read() override {
        return std::unexpected(ReadFailure{ReadFailure::Kind::Other, reason_});
    }
    std::expected<void, std::string> write(std::string_view) override { return std::unexpected(reason_); }
    void remove() override {}

private:
    std::string reason_;
};

bool session_bus_address_known() {
    // Without an address GLib would try to autolaunch a bus through X11; there is no service to find then.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

std::expected<bool, std::string> bus_call_bool(GDBusConnection* bus, const char* method) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    method, g_variant_new("(s)", secrets_name), G_VARIANT_TYPE("(b)"),
                                    G_DBUS_CALL_FLAGS_NONE, probe_timeout_ms, nullptr, &error);
    if (!reply)
        return std::unexpected(take_error(error, "D-Bus call failed"));
    gboolean result = FALSE;
    g_variant_get(reply, "(b)", &result);
    g_variant_unref(reply);
    return result != FALSE;
}

bool is_activatable(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, probe_timeout_ms, nullptr, &error);
    if (!reply) {
        if (error)
            g_error_free(error);
        return false;
    }
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    bool found = false;
    g_variant_get(reply, "(as)", &names);
    while (!found && g_variant_iter_next(names, "&s", &name))
        found = g_strcmp0(name, secrets_name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

} // namespace

std::expected<std::unique_ptr<CredentialEntry>, std::string> SecretServiceStore::open(std::string_view service,
                                                                                      std::string_view user) {
    return std::make_unique<SecretServiceEntry>(std::string(service), std::string(user));
}

std::expected<std::unique_ptr<CredentialEntry>, std::string> UnavailableStore::open(std::string_view,
                                                                                    std::string_view) {
    return std::make_unique<UnavailableEntry>(reason_);
}

std::expected<void, std::string> probe_secret_service() {
    const std::string missing = "Secret Service is not available";
    if (!session_bus_address_known())
        return std::unexpected(missing + " (no D-Bus session bus)");
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return std::unexpected(missing + " (" + take_error(error, "no D-Bus session bus") + ")");
    // GLib's shared session connection (libsecret uses it too) would otherwise end the whole program when the
    // bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    auto owned = bus_call_bool(bus, "NameHasOwner");
    const bool usable = (owned && *owned) || (owned && is_activatable(bus));
    g_object_unref(bus);
    if (!owned)
        return std::unexpected(missing + " (" + owned.error() + ")");
    if (!usable)
        return std::unexpected(missing + " (no keyring on the D-Bus session bus)");
    return {};
}

} // namespace orvane::session_store
