/*
 * Maps process-wide ids to resources tagged with their owner's name, so find, get and close
 * succeed only for the owner that added an id. Closing erases the entry and then calls on_close,
 * while clear and the destructor drop entries without calling it.
 */
#include "framework/detail/resource_table.hpp"

#include <atomic>
#include <vector>

namespace orvane::framework::detail {

std::uint64_t next_resource_id() {
    // The counter starts at 1 and is atomic, so ids stay distinct across threads.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

ResourceTable::~ResourceTable() {
    clear();
}

std::uint64_t ResourceTable::add(const std::string& owner, std::shared_ptr<Resource> resource) {
    const auto rid = next_resource_id();
    entries_.emplace(rid, Entry{owner, std::move(resource)});
    return rid;
}

std::uint64_t ResourceTable::id_for(const std::string& owner, const std::shared_ptr<Resource>& resource) {
    for (const auto& [rid, entry] : entries_) {
        if (entry.owner == owner && entry.resource == resource) {
            return rid;
        }
    }
    return add(owner, resource);
}

std::shared_ptr<Resource> ResourceTable::find(const std::string& owner, std::uint64_t rid) const {
    const auto found = entries_.find(rid);
    if (found == entries_.end() || found->second.owner != owner) {
        return nullptr;
    }
    return found->second.resource;
}

bool ResourceTable::close(const std::string& owner, std::uint64_t rid) {
    const auto found = entries_.find(rid);
    if (found == entries_.end() || found->second.owner != owner) {
        return false;
    }
    // Erasing first lets on_close use the table, even to close other ids, while the moved-out
    // pointer keeps the object alive until it returns.
    auto resource = std::move(found->second.resource);
    entries_.erase(found);
    resource->on_close(*this);
    return true;
}

void ResourceTable::drop_owner(const std::string& owner) {
    // Ids are gathered first because close erases from entries_, which would invalidate this loop.
    std::vector<std::uint64_t> ids;
    for (const auto& [rid, entry] : entries_) {
        if (entry.owner == owner) {
            ids.push_back(rid);
        }
    }
    for (const auto rid : ids) {
        close(owner, rid);
    }
}

void ResourceTable::clear() {
    entries_.clear();
    named_.clear();
}

std::map<std::string, std::shared_ptr<Resource>, std::less<>>& ResourceTable::named(std::string_view kind) {
    const auto found = named_.find(kind);
    if (found != named_.end()) {
        return found->second;
    }
    // An unknown kind gets an empty map created here, ready to be filled.
    return named_[std::string(kind)];
}

} // namespace orvane::framework::detail
