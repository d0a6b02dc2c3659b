#pragma once

#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::framework::detail {

// A page's handler for what the program tells it later: an event, a notification, an application event. Kept as a
// resource of its page, so it is counted with the page's other resources and goes with the page the same way
// (navigation, window close, the end of its renderer).
class PageListener final : public Resource {
public:
    // `sort` is what the page listens with ("event", "notification", "app"); each sort has its own limit.
    PageListener(std::string_view sort, PageBridge& bridge, std::string doc, std::string event, std::uint64_t channel);

    ResourceKind resource_kind() const override { return {kind_}; }
    bool is(std::string_view sort) const;
    // Nothing is sent once the page went.
    void send(const Json& value) const { channel_.send(value); }
    void send_text(PageText text, AnswerHold hold) const { channel_.send_text(std::move(text), std::move(hold)); }

    const std::string event;
    const std::uint64_t channel;

private:
    std::string kind_;
    PageChannel channel_;
};

// The resource kind of a listener sort, for `ResourceTable::admits`.
std::string listener_kind(std::string_view sort);

} // namespace orvane::framework::detail
