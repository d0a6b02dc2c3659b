#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"

#include <iostream>
#include <memory>

namespace orvane::session_store {
namespace {

// Probed afresh for every command: a keyring may start or stop while the program runs. A command whose time went
// by while it waited behind others does not ask the bus anything.
std::unique_ptr<CredentialStore> default_credentials(CommandClock::time_point until) {
    if (CommandClock::now() >= until)
        return std::make_unique<UnavailableStore>(out_of_time_text);
    if (auto probe = probe_secret_service(); !probe)
        return std::make_unique<UnavailableStore>(probe.error());
    return std::make_unique<SecretServiceStore>(service_deadline, prompt_deadline, until);
}

CommandClock::time_point from_now() {
    return CommandClock::now() + service_budget;
}

} // namespace

std::expected<std::optional<std::string>, std::string> auth_store_get(CommandClock::time_point until) {
    auto credentials = default_credentials(until);
    return auth_store_get(Backends{*credentials, default_data_dir, std::cerr});
}

std::expected<void, std::string> auth_store_set(CommandClock::time_point until, const std::string& value) {
    auto credentials = default_credentials(until);
    return auth_store_set(Backends{*credentials, default_data_dir, std::cerr}, value);
}

std::expected<void, std::string> auth_store_clear(CommandClock::time_point until) {
    auto credentials = default_credentials(until);
    return auth_store_clear(Backends{*credentials, default_data_dir, std::cerr});
}

std::expected<std::optional<std::string>, std::string> auth_store_get() {
    return auth_store_get(from_now());
}

std::expected<void, std::string> auth_store_set(const std::string& value) {
    return auth_store_set(from_now(), value);
}

std::expected<void, std::string> auth_store_clear() {
    return auth_store_clear(from_now());
}

} // namespace orvane::session_store
