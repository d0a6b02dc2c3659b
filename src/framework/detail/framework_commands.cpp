#include "framework/detail/framework_commands.hpp"

#include "framework/detail/command_args.hpp"
#include "framework/detail/dialog_commands.hpp"
#include "framework/detail/event_hub.hpp"
#include "framework/detail/notification_commands.hpp"
#include "framework/detail/opener_commands.hpp"
#include "framework/detail/page_bridge.hpp"
#include "framework/detail/page_call.hpp"
#include "framework/detail/runtime.hpp"
#include "framework/detail/updater_service.hpp"
#include "framework/detail/window_commands.hpp"
#include "framework/detail/window_host.hpp"

#include <QString>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

using Call = PageCall;

using Command = std::function<void(const Call&)>;

void event_listen(const Call& call) {
    const auto event = string_arg(call.args, "event");
    const auto handler = channel_arg(call.args, "handler");
    if (!event || !handler) {
        return call.fail(!event ? event.error() : handler.error());
    }
    if (!valid_event_name(*event)) {
        return call.fail("invalid event name `" + *event + "`");
    }
    call.ok(call.runtime.events().add_page_listener(&call.bridge, call.doc, *event, *handler));
}

void event_unlisten(const Call& call) {
    const auto id = id_arg(call.args, "eventId");
    if (!id) {
        return call.fail(id.error());
    }
    call.runtime.events().remove(*id, &call.bridge);
    call.ok();
}

void event_emit(const Call& call, bool targeted) {
    const auto event = string_arg(call.args, "event");
    if (!event) {
        return call.fail(event.error());
    }
    if (!valid_event_name(*event)) {
        return call.fail("invalid event name `" + *event + "`");
    }
    std::optional<std::string> target;
    if (targeted) {
        const auto found = call.args.find("target");
        if (found != call.args.end() && found->is_string()) {
            target = found->get<std::string>();
        } else if (found != call.args.end() && found->is_object() && found->contains("label") &&
                   (*found)["label"].is_string()) {
            target = (*found)["label"].get<std::string>();
        } else {
            return call.fail("invalid type for key target: expected a window label");
        }
    }
    const auto payload = call.args.find("payload");
    call.runtime.post_emit(*event, payload == call.args.end() ? Json() : *payload, target);
    call.ok();
}

void resources_close(const Call& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        return call.fail(rid.error());
    }
    if (call.runtime.resources().close(call.caller->label, *rid)) {
        return call.ok();
    }
    if (call.runtime.updater() == nullptr || !call.runtime.updater()->close(*rid)) {
        return call.fail("resource id " + std::to_string(*rid) + " is not open");
    }
    call.ok();
}

const std::map<std::string, Command, std::less<>>& commands() {
    static const std::map<std::string, Command, std::less<>> table{
        {"plugin:app|version", [](const Call& c) { c.ok(c.runtime.context().identity.version); }},
        {"plugin:app|name", [](const Call& c) { c.ok(c.runtime.context().identity.product_name); }},
        {"plugin:app|identifier", [](const Call& c) { c.ok(c.runtime.context().identity.identifier); }},
        {"plugin:app|supports_multiple_windows", [](const Call& c) { c.ok(true); }},
        {"plugin:event|listen", event_listen},
        {"plugin:event|unlisten", event_unlisten},
        {"plugin:event|emit", [](const Call& c) { event_emit(c, false); }},
        {"plugin:event|emit_to", [](const Call& c) { event_emit(c, true); }},
        {"plugin:deep-link|get_current",
         [](const Call& c) {
             const auto links = c.runtime.deep_link().get_current();
             c.ok(links ? Json(*links) : Json());
         }},
        {"plugin:resources|close", resources_close},
    };
    return table;
}

} // namespace

void run_framework_command(Runtime& runtime, PageBridge& bridge, const std::string& doc,
                           const std::shared_ptr<WindowSlot>& caller, const RuntimeMessage& message,
                           const Respond& respond) {
    if (message.bytes_payload || !message.payload.is_object()) {
        respond(false, Json("invalid args for command " + message.cmd + ": expected a JSON object"));
        return;
    }
    const PageCall page_call{runtime, bridge, doc, caller, message.payload, respond};
    if (const auto found = commands().find(message.cmd); found != commands().end()) {
        found->second(page_call);
        return;
    }
    for (const auto run : {run_app_command, run_image_command, run_menu_command, run_tray_command, run_path_command,
                           run_webview_command, run_monitor_command}) {
        if (run(page_call, message.cmd)) {
            return;
        }
    }
    if (run_window_command(runtime, caller, message.cmd, message.payload, respond)) {
        return;
    }
    const ServiceCall service_call{runtime, bridge, doc, caller, message.cmd, message.payload, respond};
    for (const auto run : {run_notification_command, run_dialog_command, run_opener_command, run_updater_command}) {
        if (run(service_call)) {
            return;
        }
    }
    respond(false, Json("Command " + message.cmd + " is not supported by this program"));
}

} // namespace orvane::framework::detail
