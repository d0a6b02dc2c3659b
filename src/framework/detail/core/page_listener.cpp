/*
 * Gives each listener a resource kind made of "listener:" and its sort, so each sort is counted
 * apart, and sends through a PageChannel.
 */
#include "framework/detail/core/page_listener.hpp"

namespace orvane::framework::detail {

std::string listener_kind(std::string_view sort) {
    return "listener:" + std::string(sort);
}

PageListener::PageListener(std::string_view sort, PageBridge& bridge, std::string doc, std::string event,
                           std::uint64_t channel)
    : event(std::move(event)), channel(channel), kind_(listener_kind(sort)), channel_(bridge, std::move(doc), channel) {
}

bool PageListener::is(std::string_view sort) const {
    // The full kind is compared, so sort "event" matches only "listener:event".
    return kind_ == listener_kind(sort);
}

} // namespace orvane::framework::detail
