/*
 * Implements the in-memory store's entries: open() records the service, may fail for a chosen
 * user, and otherwise hands out an entry bound to the store by reference, so all entries share its
 * maps and operation counter. Each read, write or removal first calls fault(), which numbers the
 * operation and applies a hang or outage, then checks that operation's per-user failure map, and
 * only then touches entries.
 */
#include "session_store/memory_store.hpp"

#include <thread>

namespace orvane::session_store {
namespace {

class MemoryEntry final : public CredentialEntry {
public:
    MemoryEntry(MemoryStore& store, std::string user) : store_(store), user_(std::move(user)) {}

    std::expected<std::string, ReadFailure> read() override {
        if (auto failed = fault())
            return std::unexpected(ReadFailure{ReadFailure::Kind::Other, *failed});
        if (auto it = store_.read_failures.find(user_); it != store_.read_failures.end())
            return std::unexpected(it->second);
        auto it = store_.entries.find(user_);
        if (it == store_.entries.end())
            return std::unexpected(
                ReadFailure{ReadFailure::Kind::NoEntry, "No matching entry found in secure storage"});
        return it->second;
    }

    std::expected<void, std::string> write(std::string_view secret) override {
        if (auto failed = fault())
            return std::unexpected(*failed);
        if (auto it = store_.write_failures.find(user_); it != store_.write_failures.end())
            return std::unexpected(it->second);
        store_.entries[user_] = std::string(secret);
        return {};
    }

    // Erasing a user with no entry still succeeds, as remove() counts a missing entry as gone.
    std::expected<void, std::string> remove() override {
        if (auto failed = fault())
            return std::unexpected(*failed);
        if (auto it = store_.remove_failures.find(user_); it != store_.remove_failures.end())
            return std::unexpected(it->second);
        store_.entries.erase(user_);
        return {};
    }

private:
    // Every call takes one operation number, even one that then fails; with hang_after 2 and
    // outage_after 0, operation 0 fails with outage_text while operation 2 sleeps until `until`
    // and fails with hang_text, since the hang is checked first.
    std::optional<std::string> fault() {
        const auto n = store_.operations++;
        if (store_.hang_after && n >= *store_.hang_after) {
            // The silent peer itself: nothing answers before the command's time is up.
            std::this_thread::sleep_until(store_.until);
            return store_.hang_text;
        }
        if (store_.outage_after && n >= *store_.outage_after)
            return store_.outage_text;
        return std::nullopt;
    }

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
