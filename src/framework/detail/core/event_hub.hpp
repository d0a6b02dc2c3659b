#pragma once

#include "framework/json.hpp"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail {

class PageBridge;

// Listeners of events: handlers in pages (per document) and native handlers.
class EventHub {
public:
    std::uint64_t add_page_listener(PageBridge* bridge, std::string doc, std::string event, std::uint64_t handler);
    std::uint64_t add_native_listener(std::string event, std::function<void(const Json&)> handler);
    // Removes a listener; a page may remove only its own.
    bool remove(std::uint64_t id, const PageBridge* owner = nullptr);
    // How many listeners one document of a page holds.
    std::size_t page_listener_count(const PageBridge* bridge, const std::string& doc) const;
    // Drops the listeners of a page's earlier documents (and of destroyed pages).
    void prune(const PageBridge* bridge, const std::string& current_doc);

    // Delivers to every listener of `event`; with a target, only to page listeners in that window.
    void deliver(const std::string& event, const Json& payload, const std::optional<std::string>& target_label);

private:
    struct PageListener {
        std::uint64_t id;
        QPointer<PageBridge> bridge;
        std::string doc;
        std::string event;
        std::uint64_t handler;
    };
    struct NativeListener {
        std::uint64_t id;
        std::string event;
        std::function<void(const Json&)> handler;
    };
    std::uint64_t next_id_ = 1;
    std::vector<PageListener> pages_;
    std::vector<NativeListener> natives_;
};

// Event names: letters, digits and "-/:_", as pages and native code use them ("deep-link://new-url").
bool valid_event_name(const std::string& name);

} // namespace orvane::framework::detail
