#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orvane::framework::detail {

class ResourceTable;

// A block of memory a resource keeps, named by its address: the pixels an icon shares with an image are one block,
// counted once for the page however many of its resources hold them.
struct HeldBlock {
    const void* at = nullptr;
    std::size_t bytes = 0;
};

// A kind of resource and how many of it one page may hold: far above what a page of this program uses, low enough
// that no page can make the process grow without end. A name may carry a sort after a colon ("listener:event"):
// each sort is counted apart, under the limit of its own kind, and refusals name the kind.
struct ResourceKind {
    std::string_view name;
    std::size_t per_page = 256;
};

// Something a page made (an image, a menu or one of its items, a tray icon, an update handle, a listener) and
// names by its resource id.
class Resource {
public:
    virtual ~Resource() = default;
    // Called when the page closes its id (or the page goes); a tray icon leaves the tray then.
    virtual void on_close(ResourceTable&) {}
    // Called when the page that made it went while it was shown app-wide under a name (see `named`) and no page
    // holds it any more. true: it took itself down (a window's menu bar) and leaves its name; false: it stays.
    virtual bool withdraw() { return false; }
    // What the per-page limits count this as; see `ResourceTable::add`.
    virtual ResourceKind resource_kind() const { return {"other"}; }
    // The memory it keeps (its own and that of the resources it holds on to), counted against its page's bound.
    virtual void held(std::vector<HeldBlock>&) const {}
};

// Ids are unique across every kind of resource, so one close serves them all.
std::uint64_t next_resource_id();

// The owner of resources: one document of one window. A page that navigates away or whose window closes takes
// its resources with it.
std::string page_key(std::string_view window_label, std::string_view doc);
// The window label part of a page key.
std::string_view page_window(std::string_view page);

// The resources of every page, each belonging to the page that made or fetched it: a page reaches only its own
// ids. Event-loop thread only.
class ResourceTable {
public:
    // Per page, this much memory in all (and per kind, what the kind allows).
    static constexpr std::size_t kMaxBytesPerPage = 256ULL * 1024 * 1024;

    ResourceTable() = default;
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;
    ~ResourceTable();

    // A new id for the owner, or why the page may hold no more (nothing is added then).
    std::expected<std::uint64_t, std::string> add(const std::string& owner, std::shared_ptr<Resource> resource);
    // As `add`, under an id handed out earlier (`next_resource_id`).
    std::expected<void, std::string> adopt(const std::string& owner, std::uint64_t rid,
                                           std::shared_ptr<Resource> resource);
    // Whether the owner may add `count` more of `kind` holding `adding`; the refusal text otherwise.
    std::expected<void, std::string> admits(const std::string& owner, ResourceKind kind,
                                            const std::vector<HeldBlock>& adding = {}, std::size_t count = 1) const;
    // Whether what the owner holds may grow by `adding` (blocks it holds already count once); the refusal otherwise.
    std::expected<void, std::string> admits_memory(const std::string& owner,
                                                   const std::vector<HeldBlock>& adding) const;
    // The id the owner already has for this object, or a new one (not counted against the limits: the object
    // exists already).
    std::uint64_t id_for(const std::string& owner, const std::shared_ptr<Resource>& resource);
    std::shared_ptr<Resource> find(const std::string& owner, std::uint64_t rid) const;
    template <typename T> std::shared_ptr<T> get(const std::string& owner, std::uint64_t rid) const {
        return std::dynamic_pointer_cast<T>(find(owner, rid));
    }
    // The owner's resources of type T with their ids.
    template <typename T>
    std::vector<std::pair<std::uint64_t, std::shared_ptr<T>>> all(const std::string& owner) const {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<T>>> found;
        for (const auto& [rid, entry] : entries_) {
            if (entry.owner == owner) {
                if (auto typed = std::dynamic_pointer_cast<T>(entry.resource)) {
                    found.emplace_back(rid, std::move(typed));
                }
            }
        }
        return found;
    }
    // Every page's resources of type T, as (owner, id, resource).
    template <typename T> std::vector<std::tuple<std::string, std::uint64_t, std::shared_ptr<T>>> all_pages() const {
        std::vector<std::tuple<std::string, std::uint64_t, std::shared_ptr<T>>> found;
        for (const auto& [rid, entry] : entries_) {
            if (auto typed = std::dynamic_pointer_cast<T>(entry.resource)) {
                found.emplace_back(entry.owner, rid, std::move(typed));
            }
        }
        return found;
    }
    // Whose id this is ("" for none).
    std::string owner_of(const std::shared_ptr<Resource>& resource) const;
    // false: the owner has no such id.
    bool close(const std::string& owner, std::uint64_t rid);
    // Every page of a window; with `keep`, all but that page. What they showed app-wide and no page holds any more
    // is withdrawn. Answers what went.
    std::vector<std::shared_ptr<Resource>> drop_window(std::string_view window_label, std::string_view keep = {});
    void clear();

    // App-wide objects found by a name (page tray icons by id, menu bars by window); they stay until removed or the
    // table goes.
    std::map<std::string, std::shared_ptr<Resource>, std::less<>>& named(std::string_view kind);

private:
    // The owner's memory with `adding`, each block once.
    std::size_t memory_of(const std::string& owner, const std::vector<HeldBlock>& adding) const;

    struct Entry {
        std::string owner;
        std::shared_ptr<Resource> resource;
    };
    std::map<std::uint64_t, Entry> entries_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Resource>, std::less<>>, std::less<>> named_;
};

} // namespace orvane::framework::detail
