#include "framework/detail/core/event_hub.hpp"

#include "framework/detail/core/page_listener.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/scope.hpp"

#include <algorithm>

namespace orvane::framework::detail {

bool valid_event_name(const std::string& name) {
    if (name.empty() || name.size() > 256) {
        return false;
    }
    return std::ranges::all_of(name, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

bool reaches_window(const AppContext& context, const Audience& audience, std::string_view listener_window) {
    if (audience.window && listener_window != *audience.window) {
        return false;
    }
    return !audience.group_of || same_window_group(context, *audience.group_of, std::string(listener_window));
}

std::uint64_t EventHub::add_native_listener(std::string event, std::function<void(const Json&)> handler) {
    // Ids apart from the resource ids the page listeners have: a native listener is no page's to remove.
    const auto id = next_id_++;
    natives_.push_back({id, std::move(event), std::move(handler)});
    return id;
}

bool EventHub::remove_native(std::uint64_t id) {
    return std::erase_if(natives_, [id](const NativeListener& l) { return l.id == id; }) > 0;
}

void EventHub::deliver(ResourceTable& resources, const AppContext& context, const std::string& event,
                       const Json& payload, const Audience& audience) {
    // Copies: a handler may add or remove listeners while this runs.
    for (const auto& [owner, rid, listener] : resources.all_pages<PageListener>()) {
        if (listener->is("event") && listener->event == event &&
            reaches_window(context, audience, page_window(owner))) {
            listener->send(Json{{"event", event}, {"id", rid}, {"payload", payload}});
        }
    }
    if (audience.window) {
        return;
    }
    const auto natives = natives_;
    for (const auto& listener : natives) {
        if (listener.event == event && listener.handler) {
            listener.handler(payload);
        }
    }
}

} // namespace orvane::framework::detail
