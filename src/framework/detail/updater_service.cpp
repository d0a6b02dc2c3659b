/*
 * Routes updater calls from a page to the runtime's updater, if one is registered. Names outside
 * the four recognised ones return false so another command file can take them. The download forms
 * also stream progress back to the page through a channel id.
 */
#include "framework/detail/updater_service.hpp"

#include "framework/detail/command_args.hpp"
#include "framework/detail/page_bridge.hpp"
#include "framework/detail/runtime.hpp"
#include "framework/detail/updater_commands.hpp"

#include <QPointer>

namespace orvane::framework::detail {

namespace {

// Progress messages go to the page's `onEvent` channel for as long as the page is there.
std::function<void(Json)> to_channel(const ServiceCall& call, std::uint64_t channel) {
    // The bridge is watched through QPointer and the document copied, since progress can arrive
    // after this call has returned; once the bridge is destroyed, messages are dropped.
    return [bridge = QPointer<PageBridge>(&call.bridge), doc = call.doc, channel](Json message) {
        if (bridge) {
            bridge->send(doc, channel, message);
        }
    };
}

void with_progress(const ServiceCall& call, UpdaterCommands& updater, bool install_too) {
    const auto rid = id_arg(call.args, "rid");
    const auto channel = channel_arg(call.args, "onEvent");
    if (!rid || !channel) {
        // Both arguments are read first, and a bad rid is reported ahead of a bad channel.
        return call.fail(!rid ? rid.error() : channel.error());
    }
    install_too ? updater.download_and_install(*rid, to_channel(call, *channel), call.respond)
                : updater.download(*rid, to_channel(call, *channel), call.respond);
}

} // namespace

bool run_updater_command(const ServiceCall& call) {
    constexpr std::string_view prefix = "plugin:updater|";
    if (!call.command.starts_with(prefix)) {
        return false;
    }
    const auto name = std::string_view(call.command).substr(prefix.size());
    if (name != "check" && name != "download" && name != "install" && name != "download_and_install") {
        return false;
    }
    auto* updater = call.runtime.updater();
    // The call is still answered, and true returned, so the page learns why nothing happened.
    if (updater == nullptr) {
        call.fail("the updater service is not registered");
        return true;
    }
    if (name == "check") {
        updater->check(call.respond);
    } else if (name == "install") {
        const auto rid = id_arg(call.args, "rid");
        rid ? updater->install(*rid, call.respond) : call.fail(rid.error());
    } else {
        with_progress(call, *updater, name == "download_and_install");
    }
    return true;
}

} // namespace orvane::framework::detail
