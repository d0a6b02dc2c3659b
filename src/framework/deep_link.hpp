#pragma once

#include "framework/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework {

// The event the deep-link service announces new links with; payload: a list of URL strings.
inline constexpr const char* kDeepLinkNewUrlEvent = "deep-link://new-url";

class DeepLink {
public:
    virtual ~DeepLink() = default;
    // Links of the configured schemes found in this process's own start arguments, or none.
    virtual std::optional<std::vector<std::string>> get_current() const = 0;
    // Listens to "deep-link://new-url"; the handler gets the event's payload.
    virtual void on_open_url(std::function<void(const Json& payload)> handler) = 0;
};

} // namespace orvane::framework
