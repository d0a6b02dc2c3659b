#pragma once

#include "session_store/credential_store.hpp"
#include "session_store/session_file.hpp"

#include <expected>
#include <optional>
#include <ostream>
#include <string>

namespace orvane::session_store {

inline constexpr const char* service_name = "app.veldaro.orvane.desktop";

// Where the store keeps things and where its warning lines go.
struct Backends {
    CredentialStore& credentials;
    DataDirResolver data_dir;
    std::ostream& warnings;
};

// With the default backends: the Secret Service (or, when none runs, a store that fails every access at once),
// the per-user data folder, and the standard error stream.
std::expected<std::optional<std::string>, std::string> auth_store_get();
std::expected<void, std::string> auth_store_set(const std::string& value);
std::expected<void, std::string> auth_store_clear();

std::expected<std::optional<std::string>, std::string> auth_store_get(const Backends& backends);
std::expected<void, std::string> auth_store_set(const Backends& backends, const std::string& value);
std::expected<void, std::string> auth_store_clear(const Backends& backends);

// Deletes the chunk, count and legacy entries; never fails.
void clear_credential_entries(CredentialStore& credentials);

} // namespace orvane::session_store
