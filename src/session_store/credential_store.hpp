#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::session_store {

struct ReadFailure {
    enum class Kind { NoEntry, Other };
    Kind kind;
    std::string text;
};

// One entry of a secure-credential store, addressed by service name and user name.
class CredentialEntry {
public:
    virtual ~CredentialEntry() = default;
    virtual std::expected<std::string, ReadFailure> read() = 0;
    virtual std::expected<void, std::string> write(std::string_view secret) = 0;
    // Success when the entry is known to be gone, a missing entry included.
    virtual std::expected<void, std::string> remove() = 0;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                              std::string_view user) = 0;
};

} // namespace orvane::session_store
