#pragma once

#include "session_store/command_queue.hpp"
#include "session_store/credential_store.hpp"

#include <chrono>
#include <memory>

namespace orvane::session_store {

// A hung Secret Service (one that owns its bus name but never answers) must not hold a command for longer.
inline constexpr std::chrono::milliseconds service_deadline{3000};
// Unlocking may show a password prompt, which a person answers.
inline constexpr std::chrono::milliseconds prompt_deadline{60000};
// A dialog is shown only when the command can still wait this long for it (or its whole prompt deadline, when
// that is shorter): one it had to abandon at once would stay up for nothing.
inline constexpr std::chrono::milliseconds least_prompt_wait{5000};
// Why the Secret Service counts as missing once a command's time has run out.
inline constexpr const char* out_of_time_text = "Secret Service not reached within the session command's time";

// Entries as Secret Service items carrying the attributes service=<service name> and username=<user name>,
// stored in the default collection as text/plain.
//
// A store serves one command: on first use it asks the bus which service instance runs now and meets that one
// (libsecret's shared proxy is dropped when the instance changed or an earlier command missed a deadline). Every call
// on the service has a deadline; once one passes, the service counts as missing for the rest of the store's life and
// every further access fails at once with the same text. No call and no unlock prompt reaches past `until`, the
// time the command's credential-store work must end by: each wait is cut to what is left, and once nothing is left
// the service counts as missing.
class SecretServiceStore final : public CredentialStore {
public:
    explicit SecretServiceStore(std::chrono::milliseconds deadline = service_deadline,
                                std::chrono::milliseconds unlock_deadline = prompt_deadline,
                                CommandClock::time_point until = CommandClock::time_point::max());
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                      std::string_view user) override;

    class Session;

private:
    std::unique_ptr<Session> session_;
};

// Stands in when no Secret Service runs: entries open, but every read, write and removal fails at once with
// `reason`.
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
