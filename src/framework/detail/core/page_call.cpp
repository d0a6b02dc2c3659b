/*
 * Lets a command check which windows it may reach and read a window argument, and keeps a page's
 * callback channel usable after the call ends. PageChannel holds the bridge under a QPointer, so
 * once the bridge is destroyed its sends do nothing.
 */
#include "framework/detail/core/page_call.hpp"

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/core/window_slot.hpp"

namespace orvane::framework::detail {

bool PageCall::may_reach(const std::string& label) const {
    // An unconfined caller reaches every label; a confined one reaches only labels that
    // same_window_group puts with the caller's own.
    return !confined || same_window_group(runtime.context(), caller->label, label);
}

std::shared_ptr<WindowSlot> PageCall::window_arg(const char* key, const std::string& missing) const {
    const auto label = optional_string_arg(args, key);
    if (!label) {
        fail(label.error());
        return nullptr;
    }
    // When the key is absent the caller's window is used; a named label that no window has gives
    // null and the `missing` refusal.
    const auto slot = *label ? runtime.find_window(**label) : caller;
    // A slot whose host is gone counts as a closed window.
    if (!slot || !slot->host) {
        fail(missing);
        return nullptr;
    }
    return slot;
}

PageChannel::PageChannel(PageBridge& bridge, std::string doc, std::uint64_t id)
    : bridge_(&bridge), doc_(std::move(doc)), id_(id) {}

void PageChannel::send(const Json& value) const {
    if (bridge_) {
        bridge_->send(doc_, id_, value);
    }
}

void PageChannel::send_text(PageText text, AnswerHold hold) const {
    if (bridge_) {
        bridge_->send_text(doc_, id_, std::move(text), std::move(hold));
    }
}

} // namespace orvane::framework::detail
