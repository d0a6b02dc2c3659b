#include "framework/detail/facilities/notification.hpp"

#include "framework/detail/core/command_args.hpp"
#include "framework/detail/core/nested_args.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/services/notifications.hpp"

#include <functional>
#include <limits>

namespace orvane::framework::detail {

namespace {

constexpr const char* kReceived = "notification";
constexpr const char* kActionPerformed = "actionPerformed";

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
        return std::unexpected(wrong_type(where.substr(0, where.size() - 1), "an object"));
    }
    NotificationCenter::Shown shown;
    shown.record = options;
    for (const auto& [key, target] : {std::pair{"title", &shown.title}, std::pair{"body", &shown.body},
                                      std::pair{"actionTypeId", &shown.action_type}}) {
        const auto text = optional_string_at(options, key, where);
        if (!text) {
            return std::unexpected(text.error());
        }
        *target = text->value_or("");
    }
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
        const Json& id = item.is_object() && item.contains("id") ? item["id"] : item;
        const auto value = notification_id(id, "notifications");
        if (!value) {
            return std::unexpected(wrong_type("notifications", "an array of notification ids"));
        }
        ids.push_back(*value);
    }
    return ids;
}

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
    service.available_async(
        [respond = call.respond](bool available) { respond(true, Json(available ? "granted" : "denied")); });
}

void show_one(const PageCall& call, NotificationCenter& center, bool answer_id) {
    const auto options = call.args.find("options");
    if (options == call.args.end()) {
        return call.fail("missing required key options");
    }
    auto notification = read_notification(*options, "options.");
    if (!notification) {
        return call.fail(notification.error());
    }
    center.show(std::move(*notification), [respond = call.respond, answer_id](auto id) {
        if (!id) {
            return respond(false, Json(id.error()));
        }
        respond(true, answer_id ? Json(*id) : Json());
    });
}

// Shows the notifications one after another, each once the server took the one before; the first failure ends it.
void show_all(NotificationCenter& center, std::shared_ptr<std::vector<NotificationCenter::Shown>> notifications,
              std::size_t next, Respond respond) {
    if (next == notifications->size()) {
        return respond(true, Json());
    }
    center.show(std::move((*notifications)[next]),
                [&center, notifications, next, respond = std::move(respond)](auto shown) mutable {
                    if (!shown) {
                        return respond(false, Json(shown.error()));
                    }
                    show_all(center, std::move(notifications), next + 1, std::move(respond));
                });
}

void batch(const PageCall& call, NotificationCenter& center) {
    const auto list = call.args.find("notifications");
    if (list == call.args.end()) {
        return call.fail("missing required key notifications");
    }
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
    show_all(center, std::make_shared<std::vector<NotificationCenter::Shown>>(std::move(notifications)), 0,
             call.respond);
}

void remove_active(const PageCall& call, NotificationCenter& center) {
    const auto ids = optional_ids(call.args);
    if (!ids) {
        return call.fail(ids.error());
    }
    center.remove_active(ids->value_or(std::vector<std::int64_t>{}), !ids->has_value());
    call.ok();
}

void cancel(const PageCall& call) {
    // Notifications are shown when asked, never scheduled: nothing is pending, so there is nothing to cancel.
    const auto ids = optional_ids(call.args);
    ids ? call.ok() : call.fail(ids.error());
}

void register_action_types(const PageCall& call, NotificationCenter& center) {
    auto types = read_action_types(call.args);
    if (!types) {
        return call.fail(types.error());
    }
    center.register_action_types(std::move(*types));
    call.ok();
}

void register_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    const auto channel = channel_arg(call.args, "handler");
    if (!event || !channel) {
        return call.fail(!event ? event.error() : channel.error());
    }
    if (!center.add_listener(&call.bridge, call.doc, *event, *channel)) {
        return call.fail("this page holds too many listener resources (at most " +
                         std::to_string(ResourceTable::limit_of("listener")) + ")");
    }
    call.ok();
}

void remove_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    const auto channel = id_arg(call.args, "channelId");
    if (!event || !channel) {
        return call.fail(!event ? event.error() : channel.error());
    }
    center.remove_listener(&call.bridge, *event, *channel);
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
    call.ok();
}

void delete_channel(const PageCall& call) {
    const auto id = string_arg(call.args, "id");
    id ? call.ok() : call.fail(id.error());
}

using Command = std::function<void(const PageCall&, NotificationCenter&)>;

const std::map<std::string, Command, std::less<>>& commands() {
    static const std::map<std::string, Command, std::less<>> table{
        {"is_permission_granted",
         [](const PageCall& c, NotificationCenter& n) {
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
        {"get_active", [](const PageCall& c, NotificationCenter& n) { c.ok(n.active()); }},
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

NotificationCenter::NotificationCenter(services::Notifications& service) : service_(service) {
    connect(&service_, &services::Notifications::closed, this, [this](quint32 server_id, quint32) {
        std::erase_if(on_screen_, [&](const auto& entry) { return entry.second.server_id == server_id; });
    });
    connect(&service_, &services::Notifications::actionInvoked, this, [this](quint32 server_id, const QString& action) {
        for (const auto& [id, shown] : on_screen_) {
            if (shown.server_id == server_id) {
                deliver(kActionPerformed, Json{{"actionId", action.toStdString()}, {"notification", shown.record}});
                return;
            }
        }
    });
}

void NotificationCenter::show(Shown notification, ShownFn done) {
    if (!notification.record.contains("id") || notification.record["id"].is_null()) {
        while (on_screen_.contains(next_id_)) {
            ++next_id_;
        }
        notification.id = next_id_++;
    }
    notification.record["id"] = notification.id;
    QStringList actions;
    if (const auto type = action_types_.find(notification.action_type); type != action_types_.end()) {
        for (const auto& action : type->second) {
            actions << QString::fromStdString(action.id) << QString::fromStdString(action.title);
        }
    }
    const auto replaced = on_screen_.find(notification.id);
    service_.notify_async(QString::fromStdString(notification.title), QString::fromStdString(notification.body),
                          actions, replaced == on_screen_.end() ? 0 : replaced->second.server_id,
                          [center = QPointer<NotificationCenter>(this), id = notification.id,
                           record = notification.record,
                           done = std::move(done)](std::expected<quint32, QString> server_id) {
                              if (!center) {
                                  return;
                              }
                              if (!server_id) {
                                  return done(std::unexpected(server_id.error().toStdString()));
                              }
                              center->on_screen_[id] = OnScreen{*server_id, record};
                              center->deliver(kReceived, record);
                              done(id);
                          });
}

Json NotificationCenter::active() const {
    Json list = Json::array();
    for (const auto& [id, shown] : on_screen_) {
        list.push_back(shown.record);
    }
    return list;
}

void NotificationCenter::remove_active(const std::vector<std::int64_t>& ids, bool all) {
    std::vector<std::int64_t> chosen = ids;
    if (all) {
        chosen.clear();
        for (const auto& [id, shown] : on_screen_) {
            chosen.push_back(id);
        }
    }
    for (const auto id : chosen) {
        if (const auto found = on_screen_.find(id); found != on_screen_.end()) {
            service_.close(found->second.server_id);
            on_screen_.erase(found);
        }
    }
}

void NotificationCenter::register_action_types(std::map<std::string, std::vector<Action>> types) {
    for (auto& [id, actions] : types) {
        action_types_[id] = std::move(actions);
    }
}

bool NotificationCenter::add_listener(PageBridge* bridge, std::string doc, std::string event, std::uint64_t channel) {
    // A page that went elsewhere (or away) no longer has the channel.
    std::erase_if(listeners_, [](const Listener& l) { return l.bridge.isNull() || l.bridge->current_doc() != l.doc; });
    const auto held = std::ranges::count_if(listeners_, [&](const Listener& l) { return l.bridge.data() == bridge; });
    if (static_cast<std::size_t>(held) >= ResourceTable::limit_of("listener")) {
        return false;
    }
    listeners_.push_back({bridge, std::move(doc), std::move(event), channel});
    return true;
}

void NotificationCenter::remove_listener(const PageBridge* bridge, const std::string& event, std::uint64_t channel) {
    std::erase_if(listeners_, [&](const Listener& l) {
        return l.bridge.data() == bridge && l.event == event && l.channel == channel;
    });
}

void NotificationCenter::deliver(const std::string& event, const Json& payload) {
    // A page that went elsewhere (or away) no longer has the channel.
    std::erase_if(listeners_, [](const Listener& l) { return l.bridge.isNull() || l.bridge->current_doc() != l.doc; });
    const auto listeners = listeners_;
    for (const auto& listener : listeners) {
        if (listener.event == event && listener.bridge) {
            listener.bridge->send(listener.doc, listener.channel, payload);
        }
    }
}

CommandTable notification_commands() {
    PageCommands handlers;
    for (const auto& [name, run] : commands()) {
        handlers.emplace(name, [run](const PageCall& call) {
            auto* service = call.runtime.notifications();
            if (service == nullptr) {
                return call.fail("the notification service is not registered");
            }
            run(call, call.runtime.facility_state<NotificationCenter>(
                          [service] { return std::make_unique<NotificationCenter>(*service); }));
        });
    }
    return rows("notification", handlers);
}

} // namespace orvane::framework::detail
