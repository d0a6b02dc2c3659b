#pragma once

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
    std::string service_seen;
};

} // namespace orvane::session_store
