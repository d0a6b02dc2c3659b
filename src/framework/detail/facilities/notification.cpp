/*
 * Implements the notification facility's page commands on top of a desktop notification service.
 * The options a page sends are read into NotificationCenter::Shown values. The center assigns page
 * ids, checks the page's memory limit, and asks the service to show the notification; on success
 * it keeps a KeptNotification resource that maps the page id to the server id and tells the page's
 * listeners. Server signals for closed notifications and invoked actions are traced back through
 * those kept resources. Action types and the next free id live in one PageNotificationState per
 * page, created when first needed, and command handlers get the center lazily from the runtime's
 * facility state.
 */
#include "framework/detail/facilities/notification.hpp"

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/page_listener.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/detail/download_saver.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/services/notifications.hpp"

#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <algorithm>
#include <functional>
#include <limits>

namespace orvane::framework::detail {

namespace {

// Event name sent to listeners when a notification is shown. register_listener also accepts it.
constexpr const char* kReceived = "notification";
// Notifications a page keeps, and what it keeps of its own state (types and handlers), each up to this many.
constexpr ResourceKind kNotificationKind{"notification", 64};
constexpr ResourceKind kStateKind{"notification:state", 64};
// Event sent when the user picks one of a notification's actions.
constexpr const char* kActionPerformed = "actionPerformed";

// Size of the compact JSON text. Invalid UTF-8 is replaced instead of throwing, so any string can
// be measured.
std::size_t json_size(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

// A notification of a page that the server shows: the page finds it by its own id. Forgetting it (the page went, or
// it was the page's oldest) leaves it on screen; only the page or the user takes it down.
class KeptNotification final : public Resource {
public:
    // The record's size is taken inside update, so construction and later updates both keep it
    // current.
    KeptNotification(std::int64_t id, quint32 server_id, Json record) : id(id) { update(server_id, std::move(record)); }
    ResourceKind resource_kind() const override { return kNotificationKind; }
    // Measured once: the limits ask for it at every resource the page makes.
    void held(std::vector<HeldBlock>& blocks) const override { blocks.push_back({this, size_}); }

    // Used when a notification is first kept and again when a page reuses its id. It replaces the
    // server id and record and measures the record again.
    void update(quint32 server, Json next) {
        server_id = server;
        record = std::move(next);
        size_ = json_size(record);
    }

    const std::int64_t id;
    // The service's own id, used to replace or close the notification and to match the server's
    // signals to it.
    quint32 server_id = 0;
    Json record;

private:
    std::size_t size_ = 0;
};

// A page's action types, and the id its next notification gets when it names none.
class PageNotificationState final : public Resource {
public:
    ResourceKind resource_kind() const override { return kStateKind; }
    // Only the action types are counted; the next-id counter adds nothing.
    void held(std::vector<HeldBlock>& blocks) const override { blocks.push_back({this, types_bytes}); }

    NotificationCenter::ActionTypes types;
    std::size_t types_bytes = 0;
    // Ids the center assigns start at 1 and only grow.
    std::int64_t next_id = 1;
};

// An estimate: the string lengths plus the fixed size of each vector and action. One type "t" with
// one action of id "a" and title "A" gives 1 + sizeof(vector) + 1 + 1 + sizeof(Action).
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

// Returns the page's state, or adds a new one. The add can fail at the page's limits. If several
// states are held, only the first is used.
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

// Accepts only integers that fit in 32 bits. For example, 2147483648 fails even though the int64
// it is stored in could hold it.
std::expected<std::int64_t, std::string> notification_id(const Json& value, const std::string& key) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        return std::unexpected(wrong_type(key, "a 32-bit integer"));
    }
    return value.get<std::int64_t>();
}

// A notification's options: every key optional; `id` picks the page's own id (one on screen is replaced).
std::expected<NotificationCenter::Shown, std::string> read_notification(const Json& options, const std::string& where) {
    if (!options.is_object()) {
        // where ends with a dot, as in "options.", so the dot is cut off to name the key in the
        // message.
        return std::unexpected(wrong_type(where.substr(0, where.size() - 1), "an object"));
    }
    // A record over the center's byte limit is refused before any field is read.
    if (json_size(options) > NotificationCenter::kMaxRecordBytes) {
        return std::unexpected(
            wrong_type(where.substr(0, where.size() - 1), "a notification of at most 64 KiB as JSON"));
    }
    NotificationCenter::Shown shown;
    shown.record = options;
    // Each text key is optional, and a missing one becomes an empty string.
    for (const auto& [key, target] : {std::pair{"title", &shown.title}, std::pair{"body", &shown.body},
                                      std::pair{"actionTypeId", &shown.action_type}}) {
        const auto text = optional_string_at(options, key, where);
        if (!text) {
            return std::unexpected(text.error());
        }
        *target = text->value_or("");
    }
    // A null id counts as no id, and the center then assigns one.
    if (const auto id = options.find("id"); id != options.end() && !id->is_null()) {
        const auto value = notification_id(*id, where + "id");
        if (!value) {
            return std::unexpected(value.error());
        }
        shown.id = *value;
    }
    return shown;
}

// An optional list of ids: absent or null means "all"; items are ids or objects with an `id`.
std::expected<std::optional<std::vector<std::int64_t>>, std::string> optional_ids(const Json& args) {
    const auto found = args.find("notifications");
    if (found == args.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_array()) {
        return std::unexpected(wrong_type("notifications", "an array of notification ids"));
    }
    std::vector<std::int64_t> ids;
    for (const auto& item : *found) {
        // An object counts by its id, so the records get_active answers can be passed back as they
        // are.
        const Json& id = item.is_object() && item.contains("id") ? item["id"] : item;
        const auto value = notification_id(id, "notifications");
        if (!value) {
            // Any bad entry fails the whole list with one general message.
            return std::unexpected(wrong_type("notifications", "an array of notification ids"));
        }
        ids.push_back(*value);
    }
    return ids;
}

// Reads types as [{id, actions: [{id, title?}]}]. A missing title takes the action's id. A later
// type with the same id replaces an earlier one in the same call, and any malformed entry fails
// the whole call.
std::expected<std::map<std::string, std::vector<NotificationCenter::Action>>, std::string>
read_action_types(const Json& args) {
    const auto found = args.find("types");
    if (found == args.end()) {
        return std::unexpected("missing required key types");
    }
    if (!found->is_array()) {
        return std::unexpected(wrong_type("types", "an array of action types"));
    }
    std::map<std::string, std::vector<NotificationCenter::Action>> types;
    for (const auto& type : *found) {
        const auto id = type.is_object() ? type.find("id") : type.end();
        const auto actions = type.is_object() ? type.find("actions") : type.end();
        if (!type.is_object() || id == type.end() || !id->is_string() || actions == type.end() ||
            !actions->is_array()) {
            return std::unexpected(wrong_type("types", "action types with an `id` and `actions`"));
        }
        std::vector<NotificationCenter::Action> list;
        for (const auto& action : *actions) {
            const auto action_id = action.is_object() ? action.find("id") : action.end();
            if (action_id == action.end() || !action_id->is_string() || action_id->get<std::string>().empty()) {
                return std::unexpected(wrong_type("types", "actions with a non-empty `id`"));
            }
            const auto title = optional_string_at(action, "title", "types.actions.");
            if (!title) {
                return std::unexpected(title.error());
            }
            list.push_back({action_id->get<std::string>(), title->value_or(action_id->get<std::string>())});
        }
        types[id->get<std::string>()] = std::move(list);
    }
    return types;
}

// Only the two events this facility sends can be listened to.
std::expected<std::string, std::string> listener_event(const Json& args) {
    const auto event = string_arg(args, "event");
    if (!event) {
        return event;
    }
    if (*event != kReceived && *event != kActionPerformed) {
        return std::unexpected("unknown notification event `" + *event + "`");
    }
    return event;
}

// Nothing is asked of the user: a notification server there is the permission.
void answer_permission(const PageCall& call, services::Notifications& service) {
    // The answer comes from the callback, once the service has checked its availability
    // asynchronously.
    service.available_async(
        [respond = call.respond](bool available) { respond(true, Json(available ? "granted" : "denied")); });
}

// answer_id tells notify, which answers null, from show, which answers the page id of the shown
// notification.
void show_one(const PageCall& call, NotificationCenter& center, bool answer_id) {
    const auto options = call.args.find("options");
    if (options == call.args.end()) {
        return call.fail("missing required key options");
    }
    auto notification = read_notification(*options, "options.");
    if (!notification) {
        return call.fail(notification.error());
    }
    // The callback runs after the service has replied. Its id is the page's id, not the server's.
    center.show(NotifyingPage::of(call), std::move(*notification), [respond = call.respond, answer_id](auto id) {
        if (!id) {
            return respond(false, Json(id.error()));
        }
        respond(true, answer_id ? Json(*id) : Json());
    });
}

// Shows the notifications one after another, each once the server took the one before; the first failure ends it.
void show_all(NotificationCenter& center, const NotifyingPage& page,
              std::shared_ptr<std::vector<NotificationCenter::Shown>> notifications, std::size_t next,
              Respond respond) {
    // Every notification was accepted, so the call succeeds with null.
    if (next == notifications->size()) {
        return respond(true, Json());
    }
    // The vector is shared along the chain, and each step moves its own entry out. A failure
    // answers once and stops, leaving later entries unshown.
    center.show(page, std::move((*notifications)[next]),
                [&center, page, notifications, next, respond = std::move(respond)](auto shown) mutable {
                    if (!shown) {
                        return respond(false, Json(shown.error()));
                    }
                    // The next step starts inside the service callback, so each notification is
                    // sent only after the one before it was accepted.
                    show_all(center, page, std::move(notifications), next + 1, std::move(respond));
                });
}

void batch(const PageCall& call, NotificationCenter& center) {
    const auto list = call.args.find("notifications");
    if (list == call.args.end()) {
        return call.fail("missing required key notifications");
    }
    // A list over kMaxBatch is refused whole before anything is read.
    if (!list->is_array() || list->size() > NotificationCenter::kMaxBatch) {
        return call.fail(wrong_type("notifications", "an array of at most 32 notifications"));
    }
    // All are read before any is shown, so a bad item shows nothing.
    std::vector<NotificationCenter::Shown> notifications;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto notification = read_notification((*list)[i], "notifications[" + std::to_string(i) + "].");
        if (!notification) {
            return call.fail(notification.error());
        }
        notifications.push_back(std::move(*notification));
    }
    show_all(center, NotifyingPage::of(call),
             std::make_shared<std::vector<NotificationCenter::Shown>>(std::move(notifications)), 0, call.respond);
}

void remove_active(const PageCall& call, NotificationCenter& center) {
    const auto ids = optional_ids(call.args);
    if (!ids) {
        return call.fail(ids.error());
    }
    // An absent or null list means all: ids is empty and all is true. An explicit empty list
    // removes nothing.
    center.remove_active(call.owner(), ids->value_or(std::vector<std::int64_t>{}), !ids->has_value());
    call.ok();
}

void cancel(const PageCall& call) {
    // Notifications are shown when asked, never scheduled: nothing is pending, so there is nothing to cancel.
    const auto ids = optional_ids(call.args);
    // Answers ok only when the ids are well formed.
    ids ? call.ok() : call.fail(ids.error());
}

void register_action_types(const PageCall& call, NotificationCenter& center) {
    auto types = read_action_types(call.args);
    if (!types) {
        return call.fail(types.error());
    }
    // The new types are merged into the page's state. The center refuses them only for memory or
    // resource limits.
    const auto registered = center.register_action_types(NotifyingPage::of(call), std::move(*types));
    registered ? call.ok() : call.fail(registered.error());
}

void register_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    // Both arguments are read before either is checked, and a bad event is reported first.
    const auto channel = channel_arg(call.args, "handler");
    if (!event || !channel) {
        return call.fail(!event ? event.error() : channel.error());
    }
    const auto added = center.add_listener(NotifyingPage::of(call), *event, *channel);
    added ? call.ok() : call.fail(added.error());
}

void remove_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    // A listener is found by event and channel id. A pair that matches no listener is not an
    // error.
    const auto channel = id_arg(call.args, "channelId");
    if (!event || !channel) {
        return call.fail(!event ? event.error() : channel.error());
    }
    center.remove_listener(call.owner(), *event, *channel);
    call.ok();
}

// Channels group notifications on mobile systems only; the desktop has none, so these check their arguments and
// change nothing.
void create_channel(const PageCall& call) {
    const auto id = string_arg(call.args, "id");
    const auto name = string_arg(call.args, "name");
    if (!id || !name) {
        return call.fail(!id ? id.error() : name.error());
    }
    // The values are checked and then discarded.
    call.ok();
}

void delete_channel(const PageCall& call) {
    const auto id = string_arg(call.args, "id");
    id ? call.ok() : call.fail(id.error());
}

// A notification key's handler, given the page's call and the center it works on.
using CenterHandler = std::function<void(const PageCall&, NotificationCenter&)>;

// get_pending and list_channels answer empty lists, because nothing is scheduled and the desktop
// has no channels.
const std::map<std::string, CenterHandler, std::less<>>& commands() {
    static const std::map<std::string, CenterHandler, std::less<>> table{
        {"is_permission_granted",
         [](const PageCall& c, NotificationCenter& n) {
             // Answers a plain boolean, while the other permission commands answer "granted" or
             // "denied".
             n.service().available_async([respond = c.respond](bool available) { respond(true, Json(available)); });
         }},
        {"request_permission", [](const PageCall& c, NotificationCenter& n) { answer_permission(c, n.service()); }},
        {"permission_state", [](const PageCall& c, NotificationCenter& n) { answer_permission(c, n.service()); }},
        {"check_permissions", [](const PageCall& c, NotificationCenter& n) { answer_permission(c, n.service()); }},
        {"notify", [](const PageCall& c, NotificationCenter& n) { show_one(c, n, false); }},
        {"show", [](const PageCall& c, NotificationCenter& n) { show_one(c, n, true); }},
        {"batch", batch},
        {"cancel", [](const PageCall& c, NotificationCenter&) { cancel(c); }},
        {"get_pending", [](const PageCall& c, NotificationCenter&) { c.ok(Json::array()); }},
        {"get_active", [](const PageCall& c, NotificationCenter& n) { c.ok(n.active(c.owner())); }},
        {"remove_active", remove_active},
        {"register_action_types", register_action_types},
        {"register_listener", register_listener},
        {"remove_listener", remove_listener},
        {"create_channel", [](const PageCall& c, NotificationCenter&) { create_channel(c); }},
        {"delete_channel", [](const PageCall& c, NotificationCenter&) { delete_channel(c); }},
        {"list_channels", [](const PageCall& c, NotificationCenter&) { c.ok(Json::array()); }},
    };
    return table;
}

} // namespace

// Captures the owner, the bridge and the current document, so later callbacks can tell whether the
// same page is still loaded.
NotifyingPage NotifyingPage::of(const PageCall& call) {
    return {call.owner(), &call.bridge, call.doc};
}

// False once the bridge is gone, when the bridge now shows another document, or when its window
// has no host.
bool NotifyingPage::alive() const {
    if (!bridge || bridge->current_doc() != doc) {
        return false;
    }
    const auto slot = bridge->window_slot();
    return slot && slot->host;
}

NotificationCenter::NotificationCenter(services::Notifications& service, ResourceTable& resources)
    : service_(service), resources_(resources) {
    // When the server closes a notification, every kept resource with that server id is closed.
    // The notification is already off screen.
    connect(&service_, &services::Notifications::closed, this, [this](quint32 server_id, quint32) {
        for (const auto& [owner, rid, kept] : resources_.all_pages<KeptNotification>()) {
            if (kept->server_id == server_id) {
                resources_.close(owner, rid);
            }
        }
    });
    // The action goes only to the first page found holding that server id, with the record that
    // page kept.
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

// Assigns a free id if the page gave none, checks memory for the record, collects the buttons of
// its action type, and looks for a kept notification with the same id to replace on screen. Only
// then is the service asked; keeping the notification and telling listeners happen in its
// callback.
void NotificationCenter::show(const NotifyingPage& page, Shown notification, ShownFn done) {
    const auto kept = resources_.all<KeptNotification>(page.owner);
    if (!notification.record.contains("id") || notification.record["id"].is_null()) {
        const auto state = state_of(resources_, page.owner);
        if (!state) {
            return done(std::unexpected(state.error()));
        }
        auto& next = (*state)->next_id;
        // Skips ids the page already uses. With kept ids 1, 2 and 4 and next at 1, it picks 3 and
        // leaves next at 4.
        while (std::ranges::any_of(kept, [&](const auto& entry) { return entry.second->id == next; })) {
            ++next;
        }
        notification.id = next++;
    }
    // Written into the record so that active() and deliveries carry the id the page knows.
    notification.record["id"] = notification.id;
    // Counted now, before anything is shown: a page at its memory limit gets the refusal, not a notification the
    // program then cannot keep. The count is not: the page's oldest is forgotten for it.
    const auto size = json_size(notification.record);
    if (const auto admitted = resources_.admits(page.owner, kNotificationKind, {{&size, size}}, 0); !admitted) {
        return done(std::unexpected(admitted.error()));
    }
    QStringList actions;
    if (const auto state = resources_.all<PageNotificationState>(page.owner); !state.empty()) {
        const auto& types = state.front().second->types;
        if (const auto type = types.find(notification.action_type); type != types.end()) {
            for (const auto& action : type->second) {
                // The service takes a flat list of pairs, each action id followed by its title,
                // such as [yes, Yes, no, No]. An unknown action type adds no buttons.
                actions << QString::fromStdString(action.id) << QString::fromStdString(action.title);
            }
        }
    }
    // A server id of 0 asks for a new notification. Otherwise the notification on screen that has
    // the page's id is replaced.
    quint32 replaces = 0;
    for (const auto& [rid, shown] : kept) {
        if (shown->id == notification.id) {
            replaces = shown->server_id;
        }
    }
    service_.notify_async(
        QString::fromStdString(notification.title), QString::fromStdString(notification.body), actions, replaces,
        [center = QPointer<NotificationCenter>(this), page, id = notification.id, record = notification.record,
         done = std::move(done)](std::expected<quint32, QString> server_id) {
            // The QPointer lets the callback do nothing if the center was destroyed before the
            // service answered; done is then never called.
            if (!center) {
                return;
            }
            if (!server_id) {
                return done(std::unexpected(server_id.error().toStdString()));
            }
            // The notification is kept first, then listeners are told, and the caller is answered
            // with the page id.
            center->keep(page, id, *server_id, record);
            center->deliver(page.owner, kReceived, record);
            done(id);
        });
}

void NotificationCenter::keep(const NotifyingPage& page, std::int64_t id, quint32 server_id, const Json& record) {
    // A page gone in the meantime has no more resources to hold it.
    if (!page.alive()) {
        return;
    }
    const auto kept = resources_.all<KeptNotification>(page.owner);
    for (const auto& [rid, shown] : kept) {
        // For a reused id, the kept resource is updated in place and no new slot is used.
        if (shown->id == id) {
            shown->update(server_id, record);
            return;
        }
    }
    // Resource ids rise, so the first one held is the oldest.
    auto held = kept.size();
    // Closes resources from the oldest until one slot is free. With 64 kept and a per_page of 64,
    // only the single oldest is closed.
    for (auto oldest = kept.begin(); held >= kNotificationKind.per_page && oldest != kept.end(); ++oldest, --held) {
        resources_.close(page.owner, oldest->first);
    }
    // Refused only when the page's other resources grew past its memory limit since the call: the notification is
    // on screen all the same, the program just does not follow it.
    (void)resources_.add(page.owner, std::make_shared<KeptNotification>(id, server_id, record));
}

// Records are sorted by page id, not by age.
Json NotificationCenter::active(const std::string& owner) const {
    auto kept = resources_.all<KeptNotification>(owner);
    std::ranges::sort(kept, {}, [](const auto& entry) { return entry.second->id; });
    Json list = Json::array();
    for (const auto& [rid, shown] : kept) {
        list.push_back(shown->record);
    }
    return list;
}

// Each match is closed on the server and forgotten. Ids that are not kept are ignored.
void NotificationCenter::remove_active(const std::string& owner, const std::vector<std::int64_t>& ids, bool all) {
    for (const auto& [rid, shown] : resources_.all<KeptNotification>(owner)) {
        if (all || std::ranges::find(ids, shown->id) != ids.end()) {
            service_.close(shown->server_id);
            resources_.close(owner, rid);
        }
    }
}

// Merges the new types over the old ones, replacing any type with the same id. Memory is asked
// only for the growth: going from 100 to 150 bytes asks for 50, and a shrink asks for nothing.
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

std::expected<void, std::string> NotificationCenter::add_listener(const NotifyingPage& page, std::string event,
                                                                  std::uint64_t channel) {
    // A listener needs the page's bridge to send through, so it cannot be added without one.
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

// Closes every notification listener of this page that matches both the event and the channel.
void NotificationCenter::remove_listener(const std::string& owner, const std::string& event, std::uint64_t channel) {
    for (const auto& [rid, listener] : resources_.all<PageListener>(owner)) {
        if (listener->is("notification") && listener->event == event && listener->channel == channel) {
            resources_.close(owner, rid);
        }
    }
}

// Sends the payload to every notification listener of this page that listens for the event.
void NotificationCenter::deliver(const std::string& owner, const std::string& event, const Json& payload) {
    for (const auto& [rid, listener] : resources_.all<PageListener>(owner)) {
        if (listener->is("notification") && listener->event == event) {
            listener->send(payload);
        }
    }
}

// Creates the service once per runtime, routes the web notifications of every profile to it, and
// hands it to downloads.
std::expected<bool, std::string> start_notifications(Runtime& runtime) {
    auto& service = runtime.facility_state<services::Notifications>([&runtime] {
        return std::make_unique<services::Notifications>(
            QString::fromStdString(runtime.context().identity.product_name));
    });
    runtime.add_profile_setup([&service](QWebEngineProfile& profile) {
        profile.setNotificationPresenter([&service](std::unique_ptr<QWebEngineNotification> notification) {
            // Shown or not, the page gets no further word: web notifications are fire and forget here.
            service.notify_async(notification->title(), notification->message(), {}, 0, [](const auto&) {});
        });
    });
    runtime.downloads().tell_through(&service);
    return true;
}

CommandTable notification_commands() {
    PageCommands handlers;
    for (const auto& [name, run] : commands()) {
        handlers.emplace(name, [run](const PageCall& call) {
            // The center is created on the first command and uses the service made by
            // start_notifications. find_state is dereferenced, so start_notifications must have
            // run first.
            run(call, call.runtime.facility_state<NotificationCenter>([&runtime = call.runtime] {
                return std::make_unique<NotificationCenter>(*runtime.find_state<services::Notifications>(),
                                                            runtime.resources());
            }));
        });
    }
    return service_rows("notification", handlers);
}

} // namespace orvane::framework::detail
