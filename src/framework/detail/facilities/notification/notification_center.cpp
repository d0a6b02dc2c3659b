/*
 * Keeps, for each page, the notifications the desktop notification service shows for it, its
 * registered action types and its notification listeners, all as entries owned by that page in the
 * shared resource table. `show` picks the page's id, checks the page's memory limit and asks the
 * service without waiting. Once the service answers, `keep` records the server's id before the
 * page's listeners hear `kNotificationShown`. The service's closed and action signals are matched
 * back to a page through that server id: a close forgets the entry, and an action reaches the
 * page's listeners as `kActionPerformed`. The remaining calls read or change the table directly.
 */
#include "framework/detail/facilities/notification/notification_center.hpp"

#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/page_listener.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/services/notifications.hpp"

#include <algorithm>

namespace orvane::framework::detail {

namespace {

// Notifications a page keeps, and what it keeps of its own state (types and handlers), each up to this many.
constexpr ResourceKind kNotificationKind{"notification", 64};
// `state_of` adds one of these per page and reuses the first one it finds afterwards.
constexpr ResourceKind kStateKind{"notification:state", 64};

// A notification of a page that the server shows: the page finds it by its own id. Forgetting it (the page went, or
// it was the page's oldest) leaves it on screen; only the page or the user takes it down.
class KeptNotification final : public Resource {
public:
    // Goes through `update` so the size is measured the same way on creation as on replacement.
    KeptNotification(std::int64_t id, quint32 server_id, Json record) : id(id) { update(server_id, std::move(record)); }
    ResourceKind resource_kind() const override { return kNotificationKind; }
    // Measured once: the limits ask for it at every resource the page makes.
    void held(std::vector<HeldBlock>& blocks) const override { blocks.push_back({this, size_}); }

    void update(quint32 server, Json next) {
        server_id = server;
        record = std::move(next);
        size_ = json_size(record);
    }

    // The page's own id, fixed for the entry's life; `server_id` and `record` change when the same
    // id is shown again.
    const std::int64_t id;
    quint32 server_id = 0;
    Json record;

private:
    // `json_size(record)`, refreshed on every `update`.
    std::size_t size_ = 0;
};

// A page's action types, and the id its next notification gets when it names none.
class PageNotificationState final : public Resource {
public:
    ResourceKind resource_kind() const override { return kStateKind; }
    // Only the estimated bytes of the action types are counted; `next_id` and the object itself
    // are not.
    void held(std::vector<HeldBlock>& blocks) const override { blocks.push_back({this, types_bytes}); }

    NotificationCenter::ActionTypes types;
    std::size_t types_bytes = 0;
    // Starts at 1 and only grows, in `show`, which also steps past ids still kept.
    std::int64_t next_id = 1;
};

// An estimate, not the heap in use: each type counts its id's length plus the vector object, and
// each action counts its two strings' lengths plus the `Action` object. For example, type "reply"
// with one action {"ok", "OK"} counts 5 + sizeof(vector) + 2 + 2 + sizeof(Action).
std::size_t size_of(const NotificationCenter::ActionTypes& types) {
    std::size_t size = 0;
    for (const auto& [id, actions] : types) {
        size += id.size() + sizeof(actions);
        for (const auto& action : actions) {
            size += action.id.size() + action.title.size() + sizeof(action);
        }
    }
    return size;
}

// Returns the page's existing state, or creates and adds a new one; if the table refuses the
// addition, its error is passed on.
std::expected<std::shared_ptr<PageNotificationState>, std::string> state_of(ResourceTable& resources,
                                                                            const std::string& owner) {
    if (const auto held = resources.all<PageNotificationState>(owner); !held.empty()) {
        return held.front().second;
    }
    auto state = std::make_shared<PageNotificationState>();
    if (const auto added = resources.add(owner, state); !added) {
        return std::unexpected(added.error());
    }
    return state;
}

} // namespace

// Compact text (indent -1), with invalid UTF-8 replaced rather than thrown on; the result is the
// byte length, so {"id":1} measures 8.
std::size_t json_size(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

// Captures owner, bridge and document at call time; `alive` later checks them against what the
// bridge shows then.
NotifyingPage NotifyingPage::of(const PageCall& call) {
    return {call.owner(), &call.bridge, call.doc};
}

// False once the bridge is destroyed (the `QPointer` is null), once it shows a different document,
// or when its window slot has no host.
bool NotifyingPage::alive() const {
    if (!bridge || bridge->current_doc() != doc) {
        return false;
    }
    const auto slot = bridge->window_slot();
    return slot && slot->host;
}

NotificationCenter::NotificationCenter(services::Notifications& service, ResourceTable& resources)
    : service_(service), resources_(resources) {
    // The close reason is ignored. Every kept entry with that server id, on any page, is
    // forgotten, and no event reaches the page.
    connect(&service_, &services::Notifications::closed, this, [this](quint32 server_id, quint32) {
        for (const auto& [owner, rid, kept] : resources_.all_pages<KeptNotification>()) {
            if (kept->server_id == server_id) {
                resources_.close(owner, rid);
            }
        }
    });
    // Only the first matching entry is delivered. The payload carries its kept record, including
    // the id.
    connect(&service_, &services::Notifications::actionInvoked, this, [this](quint32 server_id, const QString& action) {
        for (const auto& [owner, rid, kept] : resources_.all_pages<KeptNotification>()) {
            if (kept->server_id == server_id) {
                deliver(owner, kActionPerformed,
                        Json{{"actionId", action.toStdString()}, {"notification", kept->record}});
                return;
            }
        }
    });
}

void NotificationCenter::show(const NotifyingPage& page, Shown notification, ShownFn done) {
    const auto kept = resources_.all<KeptNotification>(page.owner);
    // An absent or null id means the center picks one. For example, with ids 1 and 2 kept and
    // `next_id` at 1, the loop reaches 3, the notification gets 3, and `next_id` becomes 4.
    if (!notification.record.contains("id") || notification.record["id"].is_null()) {
        const auto state = state_of(resources_, page.owner);
        if (!state) {
            return done(std::unexpected(state.error()));
        }
        auto& next = (*state)->next_id;
        while (std::ranges::any_of(kept, [&](const auto& entry) { return entry.second->id == next; })) {
            ++next;
        }
        notification.id = next++;
    }
    // Written back so the record that listeners, `keep` and `active` see always holds the id in
    // use.
    notification.record["id"] = notification.id;
    // Counted now, before anything is shown: a page at its memory limit gets the refusal, not a notification the
    // program then cannot keep. The count is not: the page's oldest is forgotten for it.
    const auto size = json_size(notification.record);
    if (const auto admitted = resources_.admits(page.owner, kNotificationKind, {{&size, size}}, 0); !admitted) {
        return done(std::unexpected(admitted.error()));
    }
    // Filled as flat id, title pairs. An unknown action type, or a page with no state, gives no
    // buttons rather than an error.
    QStringList actions;
    if (const auto state = resources_.all<PageNotificationState>(page.owner); !state.empty()) {
        const auto& types = state.front().second->types;
        if (const auto type = types.find(notification.action_type); type != types.end()) {
            for (const auto& action : type->second) {
                actions << QString::fromStdString(action.id) << QString::fromStdString(action.title);
            }
        }
    }
    // The server id of the page's notification with the same id, so the service replaces it on
    // screen; 0 asks for a new one.
    quint32 replaces = 0;
    for (const auto& [rid, shown] : kept) {
        if (shown->id == notification.id) {
            replaces = shown->server_id;
        }
    }
    // The callback holds the center by `QPointer`, so a center destroyed before the reply drops it
    // without calling `done`. The page and record are captured as values.
    service_.notify_async(
        QString::fromStdString(notification.title), QString::fromStdString(notification.body), actions, replaces,
        [center = QPointer<NotificationCenter>(this), page, id = notification.id, record = notification.record,
         done = std::move(done)](std::expected<quint32, QString> server_id) {
            if (!center) {
                return;
            }
            if (!server_id) {
                return done(std::unexpected(server_id.error().toStdString()));
            }
            // `keep` runs before listeners are told, so the entry is already kept when they hear
            // of it.
            center->keep(page, id, *server_id, record);
            center->deliver(page.owner, kNotificationShown, record);
            done(id);
        });
}

// When the id is already kept, this is a replacement: the entry takes the new server id and
// record, and nothing is forgotten.
void NotificationCenter::keep(const NotifyingPage& page, std::int64_t id, quint32 server_id, const Json& record) {
    // A page gone in the meantime has no more resources to hold it.
    if (!page.alive()) {
        return;
    }
    const auto kept = resources_.all<KeptNotification>(page.owner);
    for (const auto& [rid, shown] : kept) {
        if (shown->id == id) {
            shown->update(server_id, record);
            return;
        }
    }
    // Resource ids rise, so the first one held is the oldest.
    auto held = kept.size();
    // For example, with 64 kept and a limit of 64, one pass closes the oldest and drops `held` to
    // 63, so the add below makes 64 again.
    for (auto oldest = kept.begin(); held >= kNotificationKind.per_page && oldest != kept.end(); ++oldest, --held) {
        resources_.close(page.owner, oldest->first);
    }
    // Refused only when the page's other resources grew past its memory limit since the call: the notification is
    // on screen all the same, the program just does not follow it.
    (void)resources_.add(page.owner, std::make_shared<KeptNotification>(id, server_id, record));
}

// Ordered by the page's ids, not by when each was shown.
Json NotificationCenter::active(const std::string& owner) const {
    auto kept = resources_.all<KeptNotification>(owner);
    std::ranges::sort(kept, {}, [](const auto& entry) { return entry.second->id; });
    Json list = Json::array();
    for (const auto& [rid, shown] : kept) {
        list.push_back(shown->record);
    }
    return list;
}

// Ids not kept are skipped silently. Each match is closed on the service and then forgotten.
void NotificationCenter::remove_active(const std::string& owner, const std::vector<std::int64_t>& ids, bool all) {
    for (const auto& [rid, shown] : resources_.all<KeptNotification>(owner)) {
        if (all || std::ranges::find(ids, shown->id) != ids.end()) {
            service_.close(shown->server_id);
            resources_.close(owner, rid);
        }
    }
}

// Types are merged by id: a type named again is replaced whole, and the others stay.
std::expected<void, std::string> NotificationCenter::register_action_types(const NotifyingPage& page,
                                                                           ActionTypes types) {
    const auto state = state_of(resources_, page.owner);
    if (!state) {
        return std::unexpected(state.error());
    }
    auto merged = (*state)->types;
    for (auto& [id, actions] : types) {
        merged[id] = std::move(actions);
    }
    const auto size = size_of(merged);
    // Only growth is checked against the limit, and only by the difference: from 100 bytes to 140,
    // 40 are asked for. A shrink is always accepted, and nothing changes on a refusal.
    if (size > (*state)->types_bytes) {
        if (const auto admitted = resources_.admits(page.owner, kStateKind, {{&size, size - (*state)->types_bytes}}, 0);
            !admitted) {
            return admitted;
        }
    }
    (*state)->types = std::move(merged);
    (*state)->types_bytes = size;
    return {};
}

// Duplicates are not checked, so the same event and channel can be added twice; `remove_listener`
// then closes all of them together.
std::expected<void, std::string> NotificationCenter::add_listener(const NotifyingPage& page, std::string event,
                                                                  std::uint64_t channel) {
    if (!page.bridge) {
        return std::unexpected("the page is gone");
    }
    const auto added = resources_.add(
        page.owner, std::make_shared<PageListener>("notification", *page.bridge, page.doc, std::move(event), channel));
    if (!added) {
        return std::unexpected(added.error());
    }
    return {};
}

void NotificationCenter::remove_listener(const std::string& owner, const std::string& event, std::uint64_t channel) {
    for (const auto& [rid, listener] : resources_.all<PageListener>(owner)) {
        if (listener->is("notification") && listener->event == event && listener->channel == channel) {
            resources_.close(owner, rid);
        }
    }
}

// Sent to every notification listener of the owner for that event; with none, the payload is
// dropped.
void NotificationCenter::deliver(const std::string& owner, const std::string& event, const Json& payload) {
    for (const auto& [rid, listener] : resources_.all<PageListener>(owner)) {
        if (listener->is("notification") && listener->event == event) {
            listener->send(payload);
        }
    }
}

} // namespace orvane::framework::detail
