#pragma once

#include "framework/detail/facilities/notification/notification_center.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail::notification {

// A notification's options: every key optional; `id` picks the page's own id (one on screen is replaced). `where`
// is the key path the errors name, ending in a dot.
std::expected<NotificationCenter::Shown, std::string> read_notification(const Json& options, const std::string& where);
// The optional `notifications` list of ids: absent or null means "all"; items are ids or objects with an `id`.
std::expected<std::optional<std::vector<std::int64_t>>, std::string> optional_ids(const Json& args);
std::expected<NotificationCenter::ActionTypes, std::string> read_action_types(const Json& args);
// The `event` a listener names: one of the two a notification listener hears.
std::expected<std::string, std::string> listener_event(const Json& args);

} // namespace orvane::framework::detail::notification
