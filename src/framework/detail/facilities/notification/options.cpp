/*
 * Turns a notification command's JSON arguments into `NotificationCenter` values, or into an error
 * message that names the offending key. A notification's options are size-checked, kept whole as
 * its record, and read for title, body, action type and an optional id. Id lists, action type
 * lists and listener events are read from the call's arguments the same way. Nothing here touches
 * the center's state.
 */
#include "framework/detail/facilities/notification/options.hpp"

#include "framework/detail/core/argument_readers.hpp"

#include <limits>

namespace orvane::framework::detail::notification {

namespace {

// Only JSON integers within the 32-bit signed range pass: 1.0 fails as a float, and 2147483648
// fails as too large. The result widens to 64 bits.
std::expected<std::int64_t, std::string> notification_id(const Json& value, const std::string& key) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        return std::unexpected(wrong_type(key, "a 32-bit integer"));
    }
    return value.get<std::int64_t>();
}

} // namespace

std::expected<NotificationCenter::Shown, std::string> read_notification(const Json& options, const std::string& where) {
    if (!options.is_object()) {
        // `where` ends in a dot, so dropping its last character names the object itself:
        // "options." becomes "options".
        return std::unexpected(wrong_type(where.substr(0, where.size() - 1), "an object"));
    }
    // Measured on the whole options object, unknown keys included, since all of it becomes the
    // kept record.
    if (json_size(options) > NotificationCenter::kMaxRecordBytes) {
        return std::unexpected(
            wrong_type(where.substr(0, where.size() - 1), "a notification of at most 64 KiB as JSON"));
    }
    NotificationCenter::Shown shown;
    shown.record = options;
    // Each key is optional; an absent one leaves its field empty.
    for (const auto& [key, target] : {std::pair{"title", &shown.title}, std::pair{"body", &shown.body},
                                      std::pair{"actionTypeId", &shown.action_type}}) {
        const auto text = optional_string_at(options, key, where);
        if (!text) {
            return std::unexpected(text.error());
        }
        *target = text->value_or("");
    }
    // An absent or null id leaves `shown.id` at 0 and the record without an id, which `show` reads
    // as a request to pick one. Errors name the key as `where` plus "id", such as "options.id".
    if (const auto id = options.find("id"); id != options.end() && !id->is_null()) {
        const auto value = notification_id(*id, where + "id");
        if (!value) {
            return std::unexpected(value.error());
        }
        shown.id = *value;
    }
    return shown;
}

// An empty array gives an empty list, which matches no notification; only an absent or null key
// gives `nullopt`.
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
            // Any bad item gives the same message for the whole list.
            return std::unexpected(wrong_type("notifications", "an array of notification ids"));
        }
        ids.push_back(*value);
    }
    return ids;
}

// An empty `actions` array is accepted. A type id repeated in the same list keeps its last entry.
std::expected<NotificationCenter::ActionTypes, std::string> read_action_types(const Json& args) {
    const auto found = args.find("types");
    if (found == args.end()) {
        return std::unexpected("missing required key types");
    }
    if (!found->is_array()) {
        return std::unexpected(wrong_type("types", "an array of action types"));
    }
    NotificationCenter::ActionTypes types;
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
            // A missing title falls back to the action's id.
            list.push_back({action_id->get<std::string>(), title->value_or(action_id->get<std::string>())});
        }
        types[id->get<std::string>()] = std::move(list);
    }
    return types;
}

// Only the two event names the center delivers are accepted; anything else is refused by name.
std::expected<std::string, std::string> listener_event(const Json& args) {
    const auto event = string_arg(args, "event");
    if (!event) {
        return event;
    }
    if (*event != kNotificationShown && *event != kActionPerformed) {
        return std::unexpected("unknown notification event `" + *event + "`");
    }
    return event;
}

} // namespace orvane::framework::detail::notification
