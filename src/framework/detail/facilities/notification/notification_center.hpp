#pragma once

#include "framework/detail/core/page_call.hpp"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::framework::services {
class Notifications;
}

namespace orvane::framework::detail {

class ResourceTable;

// The events a page's notification listeners hear: one of its notifications shown, and an action of one chosen.
inline constexpr const char* kNotificationShown = "notification";
inline constexpr const char* kActionPerformed = "actionPerformed";

// A value's size as the page's JSON text: what the limits count for a notification.
std::size_t json_size(const Json& value);

// The page that calls: its notifications, action types and listeners are its resources, which no other page sees
// and which go with it.
struct NotifyingPage {
    std::string owner;
    QPointer<PageBridge> bridge;
    std::string doc;

    static NotifyingPage of(const PageCall& call);
    // Still the document of an open window: what it is given now is freed with it later.
    bool alive() const;
};

// What the notification commands keep between calls: the notifications still on screen, the registered action
// types and the pages' listeners, each belonging to one page. Lives on the event-loop thread.
class NotificationCenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    struct Action {
        std::string id;
        std::string title;
    };
    using ActionTypes = std::map<std::string, std::vector<Action>>;
    struct Shown {
        std::int64_t id = 0;
        std::string title;
        std::string body;
        std::string action_type;
        Json record;
    };

    // At most this many notifications in one `batch`.
    static constexpr std::size_t kMaxBatch = 32;
    // A notification's object, as JSON, is at most this large: what the program keeps for a page stays small.
    static constexpr std::size_t kMaxRecordBytes = 64 * 1024;

    NotificationCenter(services::Notifications& service, ResourceTable& resources);

    services::Notifications& service() { return service_; }
    using ShownFn = std::function<void(std::expected<std::int64_t, std::string>)>;
    // Shows one notification of the page without waiting for the server and tells the page's "notification"
    // listeners once it is shown; `done` gets the page's id, or why nothing was shown.
    void show(const NotifyingPage& page, Shown notification, ShownFn done);
    // The records of the page's notifications on screen, by id.
    Json active(const std::string& owner) const;
    // Takes the page's notifications down; every one of them when `all`.
    void remove_active(const std::string& owner, const std::vector<std::int64_t>& ids, bool all);
    // Adds to (or replaces among) the page's action types; the refusal when the page may hold no more.
    std::expected<void, std::string> register_action_types(const NotifyingPage& page, ActionTypes types);
    std::expected<void, std::string> add_listener(const NotifyingPage& page, std::string event, std::uint64_t channel);
    void remove_listener(const std::string& owner, const std::string& event, std::uint64_t channel);

private:
    void deliver(const std::string& owner, const std::string& event, const Json& payload);
    // Keeps a notification the server showed for the page; the page's oldest is forgotten (it stays on screen)
    // when the page keeps as many as it may.
    void keep(const NotifyingPage& page, std::int64_t id, quint32 server_id, const Json& record);

    services::Notifications& service_;
    ResourceTable& resources_;
};

} // namespace orvane::framework::detail
