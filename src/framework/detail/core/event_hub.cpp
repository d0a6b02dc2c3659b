#include "framework/detail/core/event_hub.hpp"

#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/window_slot.hpp"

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

std::uint64_t EventHub::add_page_listener(PageBridge* bridge, std::string doc, std::string event,
                                          std::uint64_t handler) {
    const auto id = next_id_++;
    pages_.push_back({id, bridge, std::move(doc), std::move(event), handler});
    return id;
}

std::uint64_t EventHub::add_native_listener(std::string event, std::function<void(const Json&)> handler) {
    const auto id = next_id_++;
    natives_.push_back({id, std::move(event), std::move(handler)});
    return id;
}

bool EventHub::remove(std::uint64_t id, const PageBridge* owner) {
    const auto page = std::ranges::find(pages_, id, &PageListener::id);
    if (page != pages_.end()) {
        if (owner != nullptr && page->bridge.data() != owner) {
            return false;
        }
        pages_.erase(page);
        return true;
    }
    if (owner != nullptr) {
        return false;
    }
    return std::erase_if(natives_, [id](const NativeListener& l) { return l.id == id; }) > 0;
}

std::size_t EventHub::page_listener_count(const PageBridge* bridge, const std::string& doc) const {
    return static_cast<std::size_t>(std::ranges::count_if(
        pages_, [&](const PageListener& l) { return l.bridge.data() == bridge && l.doc == doc; }));
}

void EventHub::prune(const PageBridge* bridge, const std::string& current_doc) {
    std::erase_if(pages_, [&](const PageListener& l) {
        return l.bridge.isNull() || (l.bridge.data() == bridge && l.doc != current_doc);
    });
}

void EventHub::deliver(const std::string& event, const Json& payload, const std::optional<std::string>& target) {
    // Copies: a handler may add or remove listeners while this runs.
    const auto pages = pages_;
    for (const auto& listener : pages) {
        if (listener.event != event || listener.bridge.isNull()) {
            continue;
        }
        if (target) {
            const auto slot = listener.bridge->window_slot();
            if (!slot || slot->label != *target) {
                continue;
            }
        }
        listener.bridge->send(listener.doc, listener.handler,
                              Json{{"event", event}, {"id", listener.id}, {"payload", payload}});
    }
    if (target) {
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
