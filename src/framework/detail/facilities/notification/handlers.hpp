#pragma once

#include "framework/detail/core/page_call.hpp"
#include "framework/detail/facilities/notification/notification_center.hpp"

namespace orvane::framework::detail::notification {

// Each reads the page's arguments, answers a refusal with its text, and otherwise hands the work to the center.
void answer_permission(const PageCall& call, services::Notifications& service);
// Shows the notification in `options`; the answer is its id when `answer_id`, else nothing.
void show_one(const PageCall& call, NotificationCenter& center, bool answer_id);
// Shows every notification of the list, in order.
void batch(const PageCall& call, NotificationCenter& center);
void remove_active(const PageCall& call, NotificationCenter& center);
void cancel(const PageCall& call);
void register_action_types(const PageCall& call, NotificationCenter& center);
void register_listener(const PageCall& call, NotificationCenter& center);
void remove_listener(const PageCall& call, NotificationCenter& center);
void create_channel(const PageCall& call);
void delete_channel(const PageCall& call);

} // namespace orvane::framework::detail::notification
