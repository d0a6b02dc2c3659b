#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane::bridge {

// Delivers an event to every listener in every window. Implementations must be callable from any thread and keep
// the order of calls; the bridge calls emit while holding its mutex, so an implementation must never block on it.
// The payload is an ordered object so the keys reach the pages in the order the bridge wrote them.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

} // namespace orvane::bridge
