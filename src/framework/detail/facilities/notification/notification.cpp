/*
 * Starts notifications for the runtime and maps the page's notification command names to handlers.
 * start_notifications creates the Notifications service, routes web-page notifications and
 * download notices through it, and then builds the NotificationCenter that the commands act on.
 * Permission is never asked of the user: the three permission commands share one granted or denied
 * answer. Commands for things the desktop lacks, such as pending notifications and channels,
 * answer empty or only check their arguments.
 */
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/state_rows.hpp"
#include "framework/detail/download_saver.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/detail/facilities/notification/handlers.hpp"
#include "framework/detail/facilities/notification/notification_center.hpp"
#include "framework/services/notifications.hpp"

#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

using namespace notification;

const StateCommands<NotificationCenter>& commands() {
    // Built on the first call as a function-local static, then reused; adapters wrap handlers that
    // need less than the call and the center.
    static const StateCommands<NotificationCenter> table{
        {"is_permission_granted",
         [](const PageCall& c, NotificationCenter& n) {
             // Unlike the other permission commands, this answers a plain boolean rather than
             // granted or denied.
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

std::expected<bool, std::string> start_notifications(Runtime& runtime) {
    // The factory builds the service from the product name; the reference it returns is captured
    // by the presenter below, so the service must outlive every profile that is set up.
    auto& service = runtime.facility_state<services::Notifications>([&runtime] {
        return std::make_unique<services::Notifications>(
            QString::fromStdString(runtime.context().identity.product_name));
    });
    runtime.add_profile_setup([&service](QWebEngineProfile& profile) {
        // Every notification from a page in a set-up profile goes to the service with only its
        // title and message, and the completion callback ignores the outcome.
        profile.setNotificationPresenter([&service](std::unique_ptr<QWebEngineNotification> notification) {
            // Shown or not, the page gets no further word: web notifications are fire and forget here.
            service.notify_async(notification->title(), notification->message(), {}, 0, [](const auto&) {});
        });
    });
    // Download notices reach the user through the same service.
    runtime.downloads().tell_through(&service);
    // Made after the service because the center takes the service by reference.
    runtime.facility_state<NotificationCenter>(
        [&] { return std::make_unique<NotificationCenter>(service, runtime.resources()); });
    return true;
}

CommandTable notification_commands() {
    return state_rows("notification", commands());
}

} // namespace orvane::framework::detail
