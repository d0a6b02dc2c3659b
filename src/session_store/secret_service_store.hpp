#pragma once

#include "session_store/credential_store.hpp"

namespace orvane::session_store {

// Entries as Secret Service items carrying the attributes service=<service name> and username=<user name>,
// stored in the default collection as text/plain.
class SecretServiceStore final : public CredentialStore {
public:
    std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                      std::string_view user) override;
};

// Stands in when no Secret Service runs: entries open, but every read and write fails at once with `reason`.
class UnavailableStore final : public CredentialStore {
public:
    explicit UnavailableStore(std::string reason) : reason_(std::move(reason)) {}
    std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                      std::string_view user) override;

private:
    std::string reason_;
};

// A quick query on the session bus (no D-Bus time-out): is org.freedesktop.secrets owned or activatable?
// Returns the reason when it is not.
std::expected<void, std::string> probe_secret_service();

} // namespace orvane::session_store
