#pragma once

#include "framework/app_context.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::framework::detail {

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

    void deliver(ResourceTable& resources, const AppContext& context, const std::string& event, const Json& payload,
                 const Audience& audience);

private:
    struct NativeListener {
        std::uint64_t id;
        std::string event;
        std::function<void(const Json&)> handler;
    };
    std::uint64_t next_id_ = 1;
    std::vector<NativeListener> natives_;
};

// Event names: letters, digits and "-/:_", as pages and native code use them ("deep-link://new-url").
bool valid_event_name(const std::string& name);

} // namespace orvane::framework::detail
