#include "session_store/memory_store.hpp"

namespace orvane::session_store {
namespace {

class MemoryEntry final : public CredentialEntry {
public:
    MemoryEntry(MemoryStore& store, std::string user) : store_(store), user_(std::move(user)) {}

    std::expected<std::string, ReadFailure> read() override {
        if (out())
            return std::unexpected(ReadFailure{ReadFailure::Kind::Other, store_.outage_text});
        if (auto it = store_.read_failures.find(user_); it != store_.read_failures.end())
            return std::unexpected(it->second);
        auto it = store_.entries.find(user_);
        if (it == store_.entries.end())
            return std::unexpected(
                ReadFailure{ReadFailure::Kind::NoEntry, "No matching entry found in secure storage"});
        return it->second;
    }

    std::expected<void, std::string> write(std::string_view secret) override {
        if (out())
            return std::unexpected(store_.outage_text);
        if (auto it = store_.write_failures.find(user_); it != store_.write_failures.end())
            return std::unexpected(it->second);
        store_.entries[user_] = std::string(secret);
        return {};
    }

    std::expected<void, std::string> remove() override {
        if (out())
            return std::unexpected(store_.outage_text);
        if (auto it = store_.remove_failures.find(user_); it != store_.remove_failures.end())
            return std::unexpected(it->second);
        store_.entries.erase(user_);
        return {};
    }

private:
    bool out() { return store_.outage_after && store_.operations++ >= *store_.outage_after; }

    MemoryStore& store_;
    std::string user_;
};

} // namespace

std::expected<std::unique_ptr<CredentialEntry>, std::string> MemoryStore::open(std::string_view service,
                                                                               std::string_view user) {
    service_seen = service;
    if (auto it = open_failures.find(std::string(user)); it != open_failures.end())
        return std::unexpected(it->second);
    return std::make_unique<MemoryEntry>(*this, std::string(user));
}

} // namespace orvane::session_store
