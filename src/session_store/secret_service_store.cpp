#include "session_store/secret_service_store.hpp"

#include "session_store/deadline_watch.hpp"
#include "session_store/session_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <libsecret/secret.h>
#include <mutex>
#include <optional>
#include <utility>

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

// The unique bus name of the service instance libsecret's shared proxy was made for.
std::mutex instance_mutex;
std::string service_instance;

std::string last_service_instance() {
    std::lock_guard lock(instance_mutex);
    return service_instance;
}

void remember_service_instance(std::string owner) {
    std::lock_guard lock(instance_mutex);
    service_instance = std::move(owner);
}

// After a missed deadline the next command starts over with a fresh proxy.
void forget_service_instance() {
    remember_service_instance({});
}

// Who owns org.freedesktop.secrets now; none when nobody does or the bus does not say within the probe's limit.
std::optional<std::string> secrets_owner() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return std::nullopt;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner", g_variant_new("(s)", secrets_name), G_VARIANT_TYPE("(s)"),
                                    G_DBUS_CALL_FLAGS_NONE, probe_timeout_ms, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return std::nullopt;
    const gchar* name = nullptr;
    g_variant_get(reply, "(&s)", &name);
    std::string owner = name ? name : "";
    g_variant_unref(reply);
    return owner;
}

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    explicit ItemList(GList* list) : items(list) {}
    ItemList(ItemList&& other) noexcept : items(std::exchange(other.items, nullptr)) {}
    ItemList& operator=(ItemList&&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

} // namespace

// The service proxy of one command, found on first use.
class SecretServiceStore::Session {
public:
    Session(std::chrono::milliseconds deadline, std::chrono::milliseconds unlock_deadline)
        : deadline_(deadline), unlock_deadline_(unlock_deadline) {}

    ~Session() {
        if (service_)
            g_object_unref(service_);
    }

    // Runs call(cancellable, &error) under `limit`. A call cut off by its deadline makes the service count as
    // missing from now on.
    template <typename Call>
    auto timed(std::chrono::milliseconds limit, Call&& call)
        -> std::expected<decltype(call(nullptr, nullptr)), std::string> {
        if (missing_)
            return std::unexpected(*missing_);
        GCancellable* cancellable = g_cancellable_new();
        GError* error = nullptr;
        watch_.arm(cancellable, limit);
        auto result = call(cancellable, &error);
        const bool late = watch_.disarm();
        g_object_unref(cancellable);
        if (!error)
            return result;
        if (late) {
            g_error_free(error);
            missing_ = "Secret Service did not answer within " + std::to_string(limit.count() / 1000) + " s";
            forget_service_instance();
            return std::unexpected(*missing_);
        }
        return std::unexpected(take_error(error, "Secret Service error"));
    }

    std::expected<SecretService*, std::string> service() {
        if (service_)
            return service_;
        if (missing_)
            return std::unexpected(*missing_);
        // libsecret keeps one service proxy (and its secret-transfer session) for the process. It is kept while the
        // same service instance owns the bus name; a restarted service gets a fresh proxy, or libsecret would stay
        // attached to the instance it first met.
        const auto owner = secrets_owner();
        if (!owner || *owner != last_service_instance())
            secret_service_disconnect();
        auto opened = timed(deadline_, [this](GCancellable* cancellable, GError** error) {
            service_ = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, error);
            return service_ != nullptr;
        });
        if (opened && owner)
            remember_service_instance(*owner);
        if (!opened) {
            if (!missing_)
                missing_ = "Secret Service is not available (" + opened.error() + ")";
            return std::unexpected(*missing_);
        }
        return service_;
    }

    // Every item carrying both attributes, locked ones included.
    std::expected<ItemList, std::string> search(const std::string& service, const std::string& user) {
        auto svc = this->service();
        if (!svc)
            return std::unexpected(svc.error());
        GHashTable* attributes =
            secret_attributes_build(schema(), "service", service.c_str(), "username", user.c_str(), nullptr);
        auto found = timed(deadline_, [&](GCancellable* cancellable, GError** error) {
            return ItemList(
                secret_service_search_sync(*svc, schema(), attributes, SECRET_SEARCH_ALL, cancellable, error));
        });
        g_hash_table_unref(attributes);
        return found;
    }

    std::expected<std::string, ReadFailure> read(const std::string& service, const std::string& user) {
        auto other = [](std::string text) { return std::unexpected(ReadFailure{ReadFailure::Kind::Other, text}); };
        auto found = search(service, user);
        if (!found)
            return other(found.error());
        if (!found->items)
            return std::unexpected(
                ReadFailure{ReadFailure::Kind::NoEntry, "No matching entry found in secure storage"});
        auto* item = static_cast<SecretItem*>(found->items->data);
        if (secret_item_get_locked(item)) {
            GList one{item, nullptr, nullptr};
            auto unlocked = timed(unlock_deadline_, [&](GCancellable* cancellable, GError** error) {
                return secret_service_unlock_sync(*this->service(), &one, cancellable, nullptr, error);
            });
            if (!unlocked)
                return other(unlocked.error());
            if (secret_item_get_locked(item))
                return other("the Secret Service collection is locked");
        }
        GList one{item, nullptr, nullptr};
        auto loaded = timed(deadline_, [&](GCancellable* cancellable, GError** error) {
            return secret_item_load_secrets_sync(&one, cancellable, error);
        });
        if (!loaded)
            return other(loaded.error());
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            return other("the Secret Service returned no secret");
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string text(bytes, length);
        secret_value_unref(value);
        // The entries hold text; bytes written by another program that are not UTF-8 are a failed read.
        if (!is_valid_utf8(text))
            return other("The stored secret is not valid UTF-8");
        return text;
    }

    std::expected<void, std::string> write(const std::string& service, const std::string& user,
                                           std::string_view secret) {
        auto svc = this->service();
        if (!svc)
            return std::unexpected(svc.error());
        // The binary form keeps NUL characters, which C-string passwords would cut off.
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        GHashTable* attributes =
            secret_attributes_build(schema(), "service", service.c_str(), "username", user.c_str(), nullptr);
        const std::string label = "Orvane session (" + user + ")";
        // A locked default collection is unlocked on the way, which may ask the user.
        auto stored = timed(unlock_deadline_, [&](GCancellable* cancellable, GError** error) {
            return secret_service_store_sync(*svc, schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             value, cancellable, error);
        });
        g_hash_table_unref(attributes);
        secret_value_unref(value);
        if (!stored)
            return std::unexpected(stored.error());
        if (!*stored)
            return std::unexpected("Secret Service refused the secret");
        return {};
    }

    std::expected<void, std::string> remove(const std::string& service, const std::string& user) {
        auto found = search(service, user);
        if (!found)
            return std::unexpected(found.error());
        for (GList* at = found->items; at; at = at->next) {
            auto deleted = timed(deadline_, [&](GCancellable* cancellable, GError** error) {
                return secret_item_delete_sync(static_cast<SecretItem*>(at->data), cancellable, error);
            });
            if (!deleted)
                return std::unexpected(deleted.error());
        }
        return {};
    }

private:
    std::chrono::milliseconds deadline_;
    std::chrono::milliseconds unlock_deadline_;
    DeadlineWatch watch_;
    SecretService* service_ = nullptr;
    std::optional<std::string> missing_;
};

namespace {

class SecretServiceEntry final : public CredentialEntry {
public:
    SecretServiceEntry(SecretServiceStore::Session& session, std::string service, std::string user)
        : session_(session), service_(std::move(service)), user_(std::move(user)) {}

    std::expected<std::string, ReadFailure> read() override { return session_.read(service_, user_); }
    std::expected<void, std::string> write(std::string_view secret) override {
        return session_.write(service_, user_, secret);
    }
    std::expected<void, std::string> remove() override { return session_.remove(service_, user_); }

private:
    SecretServiceStore::Session& session_;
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
    std::expected<void, std::string> remove() override { return std::unexpected(reason_); }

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

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds deadline, std::chrono::milliseconds unlock_deadline)
    : session_(std::make_unique<Session>(deadline, unlock_deadline)) {}

SecretServiceStore::~SecretServiceStore() = default;

std::expected<std::unique_ptr<CredentialEntry>, std::string> SecretServiceStore::open(std::string_view service,
                                                                                      std::string_view user) {
    return std::make_unique<SecretServiceEntry>(*session_, std::string(service), std::string(user));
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
    // GLib's shared session connection would otherwise end the whole program when the bus goes away.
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
