/*
 * Turns the page's notification commands into checked calls on the notification center or service:
 * each function reads its arguments, fails the call with the reader's error text, and otherwise
 * passes the work on and answers through the call's respond or ok. Showing is asynchronous, so a
 * single show answers from the center's callback. A batch reads every item first and then chains
 * the shows through show_all, which keeps the list in a shared_ptr so it outlives each callback.
 * Cancel and the channel commands only validate their arguments and change nothing.
 */
#include "framework/detail/facilities/notification/handlers.hpp"

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/facilities/notification/options.hpp"
#include "framework/services/notifications.hpp"

#include <memory>

namespace orvane::framework::detail::notification {

namespace {

// Shows the notifications one after another, each once the server took the one before; the first failure ends it.
void show_all(NotificationCenter& center, const NotifyingPage& page,
              std::shared_ptr<std::vector<NotificationCenter::Shown>> notifications, std::size_t next,
              Respond respond) {
    // Reached once the last show has succeeded, or at once for an empty list, and answers true
    // with an empty Json; for three items this runs with next == 3.
    if (next == notifications->size()) {
        return respond(true, Json());
    }
    // Each item is moved out of the shared list as it is handed over, and the callback's copy of
    // the shared_ptr keeps the list alive; the recursion runs inside the callback, so the next
    // show starts only after this one has answered.
    center.show(page, std::move((*notifications)[next]),
                [&center, page, notifications, next, respond = std::move(respond)](auto shown) mutable {
                    if (!shown) {
                        // Items after the failing one are never shown, but those before it stay
                        // shown, and the answer carries only the error text.
                        return respond(false, Json(shown.error()));
                    }
                    show_all(center, page, std::move(notifications), next + 1, std::move(respond));
                });
}

} // namespace

void answer_permission(const PageCall& call, services::Notifications& service) {
    // Nothing is asked of the user: a notification server there is the permission.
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
    // answer_id chooses the answer: the id for the show command, an empty Json for notify; a
    // failure answers its error text either way.
    center.show(NotifyingPage::of(call), std::move(*notification), [respond = call.respond, answer_id](auto id) {
        if (!id) {
            return respond(false, Json(id.error()));
        }
        respond(true, answer_id ? Json(*id) : Json());
    });
}

void batch(const PageCall& call, NotificationCenter& center) {
    const auto list = call.args.find("notifications");
    if (list == call.args.end()) {
        return call.fail("missing required key notifications");
    }
    // A non-array or more than kMaxBatch items is refused before any item is read; the 32 in the
    // message is written out by hand and must match kMaxBatch.
    if (!list->is_array() || list->size() > NotificationCenter::kMaxBatch) {
        return call.fail(wrong_type("notifications", "an array of at most 32 notifications"));
    }
    // All are read before any is shown, so a bad item shows nothing.
    std::vector<NotificationCenter::Shown> notifications;
    for (std::size_t i = 0; i < list->size(); ++i) {
        // The prefix puts the item's position into error texts, so a bad third item reports under
        // notifications[2].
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
    // An absent ids key (inner optional empty) means take down all, passing an empty vector with
    // all set to true; a present list removes only those ids.
    center.remove_active(call.owner(), ids->value_or(std::vector<std::int64_t>{}), !ids->has_value());
    call.ok();
}

void cancel(const PageCall& call) {
    // Notifications are shown when asked, never scheduled: nothing is pending, so there is nothing to cancel.
    const auto ids = optional_ids(call.args);
    // Bad ids still fail, so the page gets the same argument errors as from remove_active.
    ids ? call.ok() : call.fail(ids.error());
}

void register_action_types(const PageCall& call, NotificationCenter& center) {
    auto types = read_action_types(call.args);
    if (!types) {
        return call.fail(types.error());
    }
    const auto registered = center.register_action_types(NotifyingPage::of(call), std::move(*types));
    registered ? call.ok() : call.fail(registered.error());
}

void register_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    const auto channel = channel_arg(call.args, "handler");
    if (!event || !channel) {
        // The event is checked first, so when both are bad only the event's error reaches the
        // page.
        return call.fail(!event ? event.error() : channel.error());
    }
    const auto added = center.add_listener(NotifyingPage::of(call), *event, *channel);
    added ? call.ok() : call.fail(added.error());
}

void remove_listener(const PageCall& call, NotificationCenter& center) {
    const auto event = listener_event(call.args);
    // Removal names the channel with channelId, while registration reads it from handler.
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
        // The id is checked first, so when both are missing only its error is reported.
        return call.fail(!id ? id.error() : name.error());
    }
    call.ok();
}

void delete_channel(const PageCall& call) {
    const auto id = string_arg(call.args, "id");
    id ? call.ok() : call.fail(id.error());
}

} // namespace orvane::framework::detail::notification
