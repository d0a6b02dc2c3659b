#pragma once

#include "session_store/command_queue.hpp"
#include "session_store/credential_store.hpp"
#include "session_store/session_file.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace orvane::session_store {

inline constexpr const char* service_name = "app.veldaro.orvane.desktop";
// How the warning lines name the secure-credential store.
inline constexpr const char* credential_store_name = "Secret Service";

// Where the store keeps things and where its warning lines go.
struct Backends {
    CredentialStore& credentials;
    DataDirResolver data_dir;
    std::ostream& warnings;
    // Called before each change a command makes in the session folder (a file written or deleted). Tests end the
    // command there, to see what a process that ends at that moment leaves behind.
    std::function<void()> before_folder_change = {};
};

// With the default backends: the Secret Service (or, when none runs, a store that fails every access at once),
// the per-user data folder, and the standard error stream. These block for as long as the Secret Service takes,
// but never past `until`: once it has passed, the Secret Service counts as missing (no prompt, no call) and the
// command goes on with the session file. Without `until` a command gets `service_budget` from now. Call them off
// the UI thread.
std::expected<std::optional<std::string>, std::string> auth_store_get(CommandClock::time_point until);
std::expected<void, std::string> auth_store_set(CommandClock::time_point until, const std::string& value);
std::expected<void, std::string> auth_store_clear(CommandClock::time_point until);
std::expected<std::optional<std::string>, std::string> auth_store_get();
std::expected<void, std::string> auth_store_set(const std::string& value);
std::expected<void, std::string> auth_store_clear();

std::expected<std::optional<std::string>, std::string> auth_store_get(const Backends& backends);
std::expected<void, std::string> auth_store_set(const Backends& backends, const std::string& value);
std::expected<void, std::string> auth_store_clear(const Backends& backends);

// Deletes the chunk, count and legacy entries. Tries every deletion whatever happens; the result says whether all
// of them are known to be gone (else the first failure's text).
std::expected<void, std::string> clear_credential_entries(CredentialStore& credentials);

} // namespace orvane::session_store
