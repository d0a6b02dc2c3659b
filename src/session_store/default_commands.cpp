#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"

#include <iostream>
#include <memory>

namespace orvane::session_store {
namespace {

// Probed afresh for every command: a keyring may start or stop while the program runs.
std::unique_ptr<CredentialStore> default_credentials() {
    if (auto probe = probe_secret_service(); !probe)
        return std::make_unique<UnavailableStore>(probe.error());
    return std::make_unique<SecretServiceStore>();
}

} // namespace

std::expected<std::optional<std::string>, std::string> auth_store_get() {
    auto credentials = default_credentials();
    return auth_store_get(Backends{*credentials, default_data_dir, std::cerr});
}

std::expected<void, std::string> auth_store_set(const std::string& value) {
    auto credentials = default_credentials();
    return auth_store_set(Backends{*credentials, default_data_dir, std::cerr}, value);
}

std::expected<void, std::string> auth_store_clear() {
    auto credentials = default_credentials();
    return auth_store_clear(Backends{*credentials, default_data_dir, std::cerr});
}

} // namespace orvane::session_store
