#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::framework::detail {

class ResourceTable;

// Something a page made (an image, a menu or one of its items, a tray icon) and names by its resource id.
class Resource {
public:
    virtual ~Resource() = default;
    // Called when the page closes its id (or its window goes); a tray icon leaves the tray then.
    virtual void on_close(ResourceTable&) {}
};

// Ids are unique across every kind of resource, the updater's included, so one close serves them all.
std::uint64_t next_resource_id();

// The resources of every page, each belonging to the window whose page made or fetched it: a page reaches
// only its own window's ids. Event-loop thread only.
class ResourceTable {
public:
    ResourceTable() = default;
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;
    ~ResourceTable();

    std::uint64_t add(const std::string& owner, std::shared_ptr<Resource> resource);
    // The id the owner already has for this object, or a new one.
    std::uint64_t id_for(const std::string& owner, const std::shared_ptr<Resource>& resource);
    std::shared_ptr<Resource> find(const std::string& owner, std::uint64_t rid) const;
    template <typename T> std::shared_ptr<T> get(const std::string& owner, std::uint64_t rid) const {
        return std::dynamic_pointer_cast<T>(find(owner, rid));
    }
    // false: the owner has no such id.
    bool close(const std::string& owner, std::uint64_t rid);
    void drop_owner(const std::string& owner);
    void clear();

    // App-wide objects found by a name (page tray icons by id); they stay until removed or the table goes.
    std::map<std::string, std::shared_ptr<Resource>, std::less<>>& named(std::string_view kind);

private:
    struct Entry {
        std::string owner;
        std::shared_ptr<Resource> resource;
    };
    std::map<std::uint64_t, Entry> entries_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Resource>, std::less<>>, std::less<>> named_;
};

} // namespace orvane::framework::detail
