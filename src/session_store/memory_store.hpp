#pragma once

#include "session_store/command_queue.hpp"
#include "session_store/credential_store.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace orvane::session_store {

// A credential store held in memory that can be told to fail chosen operations, for faults a real keyring
// cannot be made to show on demand. Entries are keyed by user name within one service.
class MemoryStore final : public CredentialStore {
public:
    std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                      std::string_view user) override;

    std::map<std::string, std::string> entries;
    std::map<std::string, std::string> open_failures;
    std::map<std::string, ReadFailure> read_failures;
    std::map<std::string, std::string> write_failures;
    std::map<std::string, std::string> remove_failures;
    // Operation number `outage_after` (reads, writes and removals, counted from 0) and every one after it fail
    // with `outage_text`, as when the Secret Service goes away in the middle of a command.
    std::optional<std::size_t> outage_after;
    std::string outage_text = "Secret Service is not available";
    // Operation number `hang_after` and every one after it get no answer: each waits until `until`, the time the
    // command's credential-store work must end by, and then fails with `hang_text`, as a Secret Service that owns
    // its bus name but never answers is cut off.
    std::optional<std::size_t> hang_after;
    CommandClock::time_point until = CommandClock::time_point::max();
    std::string hang_text = "Secret Service did not answer within 3 s";
    std::size_t operations = 0;
    std::string service_seen;
};

} // namespace orvane::session_store
