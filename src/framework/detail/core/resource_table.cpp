/*
 * Stores every page's resources in one map from id to owner and resource, and enforces per-page
 * limits: a count per exact kind name and a memory bound in which blocks shared by several
 * resources count once. add and adopt insert only after admits passes; id_for inserts without a
 * check. drop_window closes a window's pages, then withdraws named app-wide entries that no page
 * still holds.
 */
#include "framework/detail/core/resource_table.hpp"

#include <algorithm>
#include <atomic>
#include <set>

namespace orvane::framework::detail {

namespace {

constexpr char kPageSeparator = '\x1f';

// "listener:event" is a listener in the texts.
std::string_view kind_name(std::string_view kind) {
    // With no colon, find gives npos and substr keeps the whole name; "listener:event" gives
    // "listener".
    return kind.substr(0, kind.find(':'));
}

} // namespace

std::uint64_t next_resource_id() {
    static std::atomic<std::uint64_t> next{1};
    // Atomic post-increment: ids start at 1 and each call gets a distinct one, even from several
    // threads.
    return next++;
}

std::string page_key(std::string_view window_label, std::string_view doc) {
    std::string key(window_label);
    key += kPageSeparator;
    key += doc;
    return key;
}

std::string_view page_window(std::string_view page) {
    return page.substr(0, page.find(kPageSeparator));
}

ResourceTable::~ResourceTable() {
    clear();
}

std::size_t ResourceTable::memory_of(const std::string& owner, const std::vector<HeldBlock>& adding) const {
    std::vector<HeldBlock> blocks;
    std::set<const Resource*> counted;
    // One object can sit under several ids of the same owner (through id_for or adopt), so
    // `counted` asks each object for its blocks only once.
    for (const auto& [rid, entry] : entries_) {
        if (entry.owner == owner && counted.insert(entry.resource.get()).second) {
            entry.resource->held(blocks);
        }
    }
    blocks.insert(blocks.end(), adding.begin(), adding.end());
    std::size_t total = 0;
    std::set<const void*> seen;
    for (const auto& block : blocks) {
        // Blocks are counted once per address across the owner's resources and `adding`: two of 10
        // MiB at one address plus one of 5 MiB elsewhere total 15 MiB.
        if (seen.insert(block.at).second) {
            total += block.bytes;
        }
    }
    return total;
}

std::expected<void, std::string> ResourceTable::admits_memory(const std::string& owner,
                                                              const std::vector<HeldBlock>& adding) const {
    if (memory_of(owner, adding) > kMaxBytesPerPage) {
        return std::unexpected("this page's resources would take more than " +
                               std::to_string(kMaxBytesPerPage / (1024 * 1024)) + " MiB");
    }
    return {};
}

std::expected<void, std::string> ResourceTable::admits(const std::string& owner, ResourceKind kind,
                                                       const std::vector<HeldBlock>& adding, std::size_t count) const {
    std::size_t same_kind = 0;
    std::set<const Resource*> counted;
    for (const auto& [rid, entry] : entries_) {
        // Counted by distinct object and exact name, so "listener:event" and "listener:app" have
        // separate limits.
        if (entry.owner == owner && counted.insert(entry.resource.get()).second &&
            entry.resource->resource_kind().name == kind.name) {
            ++same_kind;
        }
    }
    // With per_page 256 and 256 held, one more gives 257 > 256 and is refused.
    if (same_kind + count > kind.per_page) {
        return std::unexpected("this page holds too many " + std::string(kind_name(kind.name)) +
                               " resources (at most " + std::to_string(kind.per_page) + ")");
    }
    return admits_memory(owner, adding);
}

std::expected<std::uint64_t, std::string> ResourceTable::add(const std::string& owner,
                                                             std::shared_ptr<Resource> resource) {
    const auto rid = next_resource_id();
    if (auto added = adopt(owner, rid, std::move(resource)); !added) {
        return std::unexpected(added.error());
    }
    return rid;
}

std::expected<void, std::string> ResourceTable::adopt(const std::string& owner, std::uint64_t rid,
                                                      std::shared_ptr<Resource> resource) {
    std::vector<HeldBlock> adding;
    resource->held(adding);
    if (auto admitted = admits(owner, resource->resource_kind(), adding); !admitted) {
        return admitted;
    }
    entries_.emplace(rid, Entry{owner, std::move(resource)});
    return {};
}

std::uint64_t ResourceTable::id_for(const std::string& owner, const std::shared_ptr<Resource>& resource) {
    // Linear scan. A match needs both the same owner and the same object, so another page holding
    // that object gets an id of its own.
    for (const auto& [rid, entry] : entries_) {
        if (entry.owner == owner && entry.resource == resource) {
            return rid;
        }
    }
    const auto rid = next_resource_id();
    entries_.emplace(rid, Entry{owner, resource});
    return rid;
}

std::shared_ptr<Resource> ResourceTable::find(const std::string& owner, std::uint64_t rid) const {
    const auto found = entries_.find(rid);
    // Another page's id is treated as absent, so a page can neither reach nor close what it does
    // not own.
    if (found == entries_.end() || found->second.owner != owner) {
        return nullptr;
    }
    return found->second.resource;
}

std::string ResourceTable::owner_of(const std::shared_ptr<Resource>& resource) const {
    for (const auto& [rid, entry] : entries_) {
        if (entry.resource == resource) {
            return entry.owner;
        }
    }
    return {};
}

bool ResourceTable::close(const std::string& owner, std::uint64_t rid) {
    const auto found = entries_.find(rid);
    if (found == entries_.end() || found->second.owner != owner) {
        return false;
    }
    // The entry is erased before on_close runs, so on_close sees the table without it and may
    // change the table itself.
    auto resource = std::move(found->second.resource);
    entries_.erase(found);
    resource->on_close(*this);
    return true;
}

std::vector<std::shared_ptr<Resource>> ResourceTable::drop_window(std::string_view window_label,
                                                                  std::string_view keep) {
    // Ids are gathered first and closed afterwards, because close erases from entries_ while the
    // loop is walking it.
    std::vector<std::pair<std::string, std::uint64_t>> ids;
    for (const auto& [rid, entry] : entries_) {
        if (page_window(entry.owner) == window_label && (keep.empty() || entry.owner != keep)) {
            ids.emplace_back(entry.owner, rid);
        }
    }
    std::vector<std::shared_ptr<Resource>> dropped;
    for (const auto& [owner, rid] : ids) {
        // find checks each id again, because an on_close earlier in this loop may already have
        // removed it.
        if (const auto resource = find(owner, rid)) {
            dropped.push_back(resource);
            close(owner, rid);
        }
    }
    for (auto& [name, shown] : named_) {
        std::erase_if(shown, [&](const auto& entry) {
            // An entry leaves only if it was dropped here, no other page still has an id for it,
            // and withdraw returns true; by short-circuit, withdraw runs only when both checks
            // hold.
            return std::ranges::find(dropped, entry.second) != dropped.end() && owner_of(entry.second).empty() &&
                   entry.second->withdraw();
        });
    }
    return dropped;
}

void ResourceTable::clear() {
    entries_.clear();
    named_.clear();
}

std::map<std::string, std::shared_ptr<Resource>, std::less<>>& ResourceTable::named(std::string_view kind) {
    // The lookup by string_view goes through the transparent comparator, so no string is built for
    // a kind that exists; a new kind gets an empty map.
    const auto found = named_.find(kind);
    if (found != named_.end()) {
        return found->second;
    }
    return named_[std::string(kind)];
}

} // namespace orvane::framework::detail
