#include "session_store/secret_service_store.hpp"

#include "session_store/bus_calls.hpp"
#include "session_store/deadline_watch.hpp"
#include "session_store/session_file.hpp"
#include "session_store/unlock_prompt.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
// The D-Bus path calls (creating an item without libsecret's own unlock prompt) are in the part of libsecret's API
// that it keeps behind this acknowledgement; they have not changed since libsecret 0.18.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

namespace orvane::session_store {
namespace {

constexpr int probe_timeout_ms = 1000;
constexpr const char* secrets_name = "org.freedesktop.secrets";
constexpr const char* default_collection = "/org/freedesktop/secrets/aliases/default";
constexpr const char* locked_text = "the Secret Service collection is locked";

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

// Who owns org.freedesktop.secrets now; none when nobody does or the bus does not say within `timeout_ms`.
std::optional<std::string> secrets_owner(int timeout_ms) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return std::nullopt;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner", g_variant_new("(s)", secrets_name), G_VARIANT_TYPE("(s)"),
                                    G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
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
    Session(std::chrono::milliseconds deadline, std::chrono::milliseconds unlock_deadline,
            CommandClock::time_point until)
        : deadline_(deadline), unlock_deadline_(unlock_deadline), until_(until) {}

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
        const auto allowed = time_left(limit);
        if (!allowed)
            return out_of_time();
        GCancellable* cancellable = g_cancellable_new();
        GError* error = nullptr;
        watch_.arm(cancellable, *allowed);
        auto result = call(cancellable, &error);
        const bool late = watch_.disarm();
        g_object_unref(cancellable);
        // A call cut off by its deadline may still come back without an error (libsecret turns a cancelled prompt
        // into a dismissed one): it is late all the same.
        if (late) {
            if (error)
                g_error_free(error);
            if (*allowed < limit) {
                // Cut off mid-call: start over with a fresh proxy next time, as after a missed deadline.
                forget_service_instance();
                return out_of_time();
            }
            missing_ = "Secret Service did not answer within " + std::to_string(limit.count() / 1000) + " s";
            forget_service_instance();
            return std::unexpected(*missing_);
        }
        if (!error)
            return result;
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
        const auto owner = owner_now();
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

    // Unlocks the object at `path`. A command shows at most one prompt: once one has been shown, a later need for
    // one gets that prompt's failure, or is refused when a prompt would be needed again.
    std::expected<void, std::string> unlock(const std::string& path) {
        if (missing_)
            return std::unexpected(*missing_);
        if (prompt_outcome_ && !*prompt_outcome_)
            return *prompt_outcome_;
        auto svc = service();
        if (!svc)
            return std::unexpected(svc.error());
        // The instance that answers now, by its unique name: the prompt is watched on that one, and a service started
        // meanwhile by activation is never mistaken for it.
        if (!time_left(deadline_))
            return out_of_time();
        const auto owner = owner_now();
        if (!owner || owner->empty())
            return gone("Secret Service went away");
        GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(*svc));
        const auto call_limit = time_left(deadline_);
        if (!call_limit)
            return out_of_time();
        const gchar* paths[] = {path.c_str(), nullptr};
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, owner->c_str(), "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Unlock",
            g_variant_new("(^ao)", paths), G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
            dbus_timeout_ms(*call_limit), nullptr, &error);
        if (!reply) {
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
                g_error_free(error);
                if (*call_limit < deadline_)
                    return out_of_time();
                return gone("Secret Service did not answer within " + std::to_string(deadline_.count() / 1000) + " s");
            }
            return std::unexpected(take_error(error, "Secret Service unlock failed"));
        }
        const gchar* prompt = nullptr;
        g_variant_get(reply, "(@ao&o)", nullptr, &prompt);
        const std::string prompt_path = prompt ? prompt : "/";
        g_variant_unref(reply);
        if (prompt_path == "/")
            return {};
        if (prompt_outcome_)
            return std::unexpected(std::string(locked_text)); // a second dialog is never shown
        // The dialog gets what is left of the command's time, and is not shown at all when too little is left.
        if (!may_prompt()) {
            prompt_outcome_ = std::unexpected(std::string(locked_text));
            return *prompt_outcome_;
        }
        const auto wait = *time_left(unlock_deadline_);
        auto shown = run_unlock_prompt(bus, *owner, prompt_path, std::min(deadline_, wait), wait);
        if (shown.service_gone)
            return gone(shown.outcome.error());
        prompt_outcome_ = std::move(shown.outcome);
        return *prompt_outcome_;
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
        if (secret_item_get_locked(item))
            if (auto unlocked = unlock(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))); !unlocked)
                return other(unlocked.error());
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
        // The item libsecret's store call would make: label, the two attributes and the schema name.
        GHashTable* properties =
            g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref));
        const std::string label = "Orvane session (" + user + ")";
        g_hash_table_insert(properties, const_cast<gchar*>("org.freedesktop.Secret.Item.Label"),
                            g_variant_ref_sink(g_variant_new_string(label.c_str())));
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
        g_variant_builder_add(&attributes, "{ss}", "username", user.c_str());
        g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema()->name);
        g_hash_table_insert(properties, const_cast<gchar*>("org.freedesktop.Secret.Item.Attributes"),
                            g_variant_ref_sink(g_variant_builder_end(&attributes)));

        auto create = [&] {
            GError* failure = nullptr;
            auto created = timed(deadline_, [&](GCancellable* cancellable, GError** error) {
                gchar* path = secret_service_create_item_dbus_path_sync(*svc, default_collection, properties, value,
                                                                        SECRET_ITEM_CREATE_REPLACE, cancellable, error);
                g_free(path);
                if (error && *error)
                    failure = g_error_copy(*error);
                return path != nullptr;
            });
            return std::pair{std::move(created), failure};
        };
        auto [created, failure] = create();
        // A locked collection is unlocked on the way (the command's one prompt), and the write tried once more.
        if (failure && g_error_matches(failure, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
            if (auto unlocked = unlock(default_collection); !unlocked) {
                created = std::unexpected(unlocked.error());
            } else {
                g_error_free(failure);
                std::tie(created, failure) = create();
            }
        }
        // No default collection yet: libsecret's store creates one, which may ask for a new password; that is the
        // command's one prompt.
        if (failure &&
            (g_error_matches(failure, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
             g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) &&
            !prompt_outcome_ && !missing_ && may_prompt()) {
            prompt_outcome_ = std::expected<void, std::string>();
            GHashTable* plain =
                secret_attributes_build(schema(), "service", service.c_str(), "username", user.c_str(), nullptr);
            created = timed(unlock_deadline_, [&](GCancellable* cancellable, GError** error) {
                return secret_service_store_sync(*svc, schema(), plain, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                 cancellable, error) != FALSE;
            });
            g_hash_table_unref(plain);
        }
        if (failure)
            g_error_free(failure);
        g_hash_table_unref(properties);
        secret_value_unref(value);
        if (!created)
            return std::unexpected(created.error());
        if (!*created)
            return std::unexpected("Secret Service refused the secret");
        return {};
    }

    std::expected<void, std::string> remove(const std::string& service, const std::string& user) {
        auto found = search(service, user);
        if (!found)
            return std::unexpected(found.error());
        for (GList* at = found->items; at; at = at->next) {
            auto* item = static_cast<SecretItem*>(at->data);
            if (secret_item_get_locked(item))
                if (auto unlocked = unlock(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))); !unlocked)
                    return std::unexpected(unlocked.error());
            auto deleted = timed(deadline_, [&](GCancellable* cancellable, GError** error) {
                return secret_item_delete_sync(item, cancellable, error);
            });
            if (!deleted)
                return std::unexpected(deleted.error());
        }
        return {};
    }

private:
    // The bus's answer, asked within the probe's limit or what is left of the command's time.
    std::optional<std::string> owner_now() const {
        const auto limit = time_left(std::chrono::milliseconds(probe_timeout_ms));
        return limit ? secrets_owner(dbus_timeout_ms(*limit)) : std::nullopt;
    }

    // Whether enough of the command's time is left to wait for a dialog: one it had to leave at once would stay up
    // for nothing.
    bool may_prompt() const {
        const auto wait = time_left(unlock_deadline_);
        return wait && *wait >= std::min(unlock_deadline_, least_prompt_wait);
    }

    // `wanted`, cut to what is left of the command's time; none when nothing is left.
    std::optional<std::chrono::milliseconds> time_left(std::chrono::milliseconds wanted) const {
        const auto left = std::chrono::floor<std::chrono::milliseconds>(until_ - CommandClock::now());
        if (left <= std::chrono::milliseconds::zero())
            return std::nullopt;
        return std::min(wanted, left);
    }

    // The command's time is up: nothing more is asked of the service, which stays as it is for the next command.
    std::unexpected<std::string> out_of_time() {
        missing_ = out_of_time_text;
        return std::unexpected(*missing_);
    }

    // The service left (or stopped answering): it counts as missing for the rest of the command.
    std::unexpected<std::string> gone(std::string text) {
        missing_ = std::move(text);
        forget_service_instance();
        return std::unexpected(*missing_);
    }

    std::chrono::milliseconds deadline_;
    std::chrono::milliseconds unlock_deadline_;
    CommandClock::time_point until_;
    DeadlineWatch watch_;
    SecretService* service_ = nullptr;
    std::optional<std::string> missing_;
    // Set once the command has shown its one unlock prompt: what came of it.
    std::optional<std::expected<void, std::string>> prompt_outcome_;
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

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds deadline, std::chrono::milliseconds unlock_deadline,
                                       CommandClock::time_point until)
    : session_(std::make_unique<Session>(deadline, unlock_deadline, until)) {}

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
    auto owned = name_has_owner(bus, secrets_name, probe_timeout_ms);
    const bool usable = (owned && *owned) || (owned && is_activatable(bus));
    g_object_unref(bus);
    if (!owned)
        return std::unexpected(missing + " (" + owned.error() + ")");
    if (!usable)
        return std::unexpected(missing + " (no keyring on the D-Bus session bus)");
    return {};
}

} // namespace orvane::session_store
