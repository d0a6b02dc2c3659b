#pragma once

#include "framework/app_context.hpp"
#include "framework/detail/core/answer_pieces.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::framework::detail {

class AnswerWorker;
class ResourceTable;

// Who hears an emitted event. The default is everyone: the program's own events.
struct Audience {
    // `emit_to`: only the page listeners of this window.
    std::optional<std::string> window;
    // A confined page's broadcast, sent from this window: only the page listeners of windows in its group. The
    // program's native listeners still hear it: they are its own code, not a page of another group, and the events
    // they must be able to trust are the program's own, which a confined page cannot send.
    std::optional<std::string> group_of;
};

// Whether page listeners in the window `listener_window` hear an event sent to `audience`.
bool reaches_window(const AppContext& context, const Audience& audience, std::string_view listener_window);

// Native listeners of events, and the delivery of events to them and to the pages' listeners (which are their
// pages' resources, sort "event").
class EventHub {
public:
    std::uint64_t add_native_listener(std::string event, std::function<void(const Json&)> handler);
    // false: no such native listener.
    bool remove_native(std::uint64_t id);

    // Native listeners hear the value at once. For page listeners its JSON text is written once, on `worker` when
    // it is big (and a worker is given), and reaches each listener whole, in pieces when big; events reach page
    // listeners in the order they were delivered. `sent` runs on the event-loop thread once every page listener's
    // text has left (or its page has gone).
    void deliver(ResourceTable& resources, const AppContext& context, const std::string& event, Json payload,
                 const Audience& audience, AnswerWorker* worker = nullptr, std::function<void()> sent = {});
    // Whether a big event is still on its way to page listeners.
    bool delivering_big() const { return big_ > 0; }

private:
    struct NativeListener {
        std::uint64_t id;
        std::string event;
        std::function<void(const Json&)> handler;
    };
    // An event for page listeners whose text is being written, or that waits behind one.
    struct Waiting {
        std::string event;
        Audience audience;
        std::shared_ptr<const std::string> text;
        AnswerHold hold;
    };
    void send_written(ResourceTable& resources, const AppContext& context);
    static void send(ResourceTable& resources, const AppContext& context, const Waiting& waiting);

    std::uint64_t next_id_ = 1;
    std::vector<NativeListener> natives_;
    std::deque<std::shared_ptr<Waiting>> waiting_;
    int big_ = 0;
    // Gone with the hub: what a late release of a text finds.
    std::shared_ptr<EventHub*> self_ = std::make_shared<EventHub*>(this);
};

// Event names: letters, digits and "-/:_", as pages and native code use them ("deep-link://new-url").
bool valid_event_name(const std::string& name);

} // namespace orvane::framework::detail
