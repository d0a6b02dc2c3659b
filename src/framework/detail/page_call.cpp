/*
 * Helpers for command handlers. owner names the caller's window, window_arg finds the window a
 * call targets, PageChannel sends messages to one channel of a page, and run_from_table dispatches
 * commands named by a prefix. Once window_arg or a handler has called fail, the page has been
 * answered, so callers only check the result and return.
 */
#include "framework/detail/page_call.hpp"

#include "framework/detail/command_args.hpp"
#include "framework/detail/page_bridge.hpp"
#include "framework/detail/runtime.hpp"
#include "framework/detail/window_host.hpp"
#include "framework/detail/window_slot.hpp"

namespace orvane::framework::detail {

const std::string& PageCall::owner() const {
    return caller->label;
}

// Fails with the argument reader's error when the key holds something other than a string; when
// the key is absent, the caller's own window is the target.
std::shared_ptr<WindowSlot> PageCall::window_arg(const char* key, const std::string& missing) const {
    const auto label = optional_string_arg(args, key);
    if (!label) {
        fail(label.error());
        return nullptr;
    }
    const auto slot = *label ? runtime.find_window(**label) : caller;
    // An unknown label and a window whose host is gone both fail with `missing`.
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

// Works like the dispatch that reads call.command, except that the command name is given
// separately from the call.
bool run_from_table(const PageCall& call, const std::string& command, std::string_view prefix,
                    const PageCommands& table) {
    if (!command.starts_with(prefix)) {
        return false;
    }
    const auto found = table.find(std::string_view(command).substr(prefix.size()));
    if (found == table.end()) {
        return false;
    }
    found->second(call);
    return true;
}

} // namespace orvane::framework::detail
