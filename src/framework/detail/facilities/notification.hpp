#pragma once

#include "framework/detail/core/page_call.hpp"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane::framework::services {
class Notifications;
}

namespace orvane::framework::detail {

// What the notification commands keep between calls: the notifications still on screen, the registered action
// types and the pages' listeners. Lives on the event-loop thread.
class NotificationCenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    struct Action {
        std::string id;
        std::string title;
    };
    struct Shown {
        std::int64_t id = 0;
        std::string title;
        std::string body;
        std::string action_type;
        Json record;
    };

    explicit NotificationCenter(services::Notifications& service);

    services::Notifications& service() { return service_; }
    using ShownFn = std::function<void(std::expected<std::int64_t, std::string>)>;
    // Shows one notification without waiting for the server and tells the "notification" listeners once it is
    // shown; `done` gets the page's id, or why nothing was shown.
    void show(Shown notification, ShownFn done);
    // At most this many notifications in one `batch`.
    static constexpr std::size_t kMaxBatch = 32;
    // The records of the notifications on screen, by id.
    Json active() const;
    // Takes notifications down; every one when `ids` is empty.
    void remove_active(const std::vector<std::int64_t>& ids, bool all);
    void register_action_types(std::map<std::string, std::vector<Action>> types);
    // false: the page holds as many listeners as it may.
    bool add_listener(PageBridge* bridge, std::string doc, std::string event, std::uint64_t channel);
    void remove_listener(const PageBridge* bridge, const std::string& event, std::uint64_t channel);

private:
    struct OnScreen {
        quint32 server_id = 0;
        Json record;
    };
    struct Listener {
        QPointer<PageBridge> bridge;
        std::string doc;
        std::string event;
        std::uint64_t channel = 0;
    };

    void deliver(const std::string& event, const Json& payload);

    services::Notifications& service_;
    std::map<std::int64_t, OnScreen> on_screen_;
    std::map<std::string, std::vector<Action>> action_types_;
    std::vector<Listener> listeners_;
    std::int64_t next_id_ = 1;
};

} // namespace orvane::framework::detail
