#include "framework/detail/page_call.hpp"

#include "framework/detail/page_bridge.hpp"
#include "framework/detail/window_slot.hpp"

namespace orvane::framework::detail {

const std::string& PageCall::owner() const {
    return caller->label;
}

PageChannel::PageChannel(PageBridge& bridge, std::string doc, std::uint64_t id)
    : bridge_(&bridge), doc_(std::move(doc)), id_(id) {}

void PageChannel::send(const Json& value) const {
    if (bridge_) {
        bridge_->send(doc_, id_, value);
    }
}

} // namespace orvane::framework::detail
