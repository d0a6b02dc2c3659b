/*
 * Runs framework commands for a page. run_framework_command requires a JSON-object payload, marks
 * calls from pages that are not local as confined, and lets scope_refusal turn a confined call
 * away before any handler runs. It then builds a PageCall and looks the command up in the local
 * table of app, event, deep-link and resource commands. A command not in that table is offered to
 * each facility's runner in turn, and the first one that claims it answers. A command no runner
 * claims is answered as unsupported.
 */
#include "framework/detail/framework_commands.hpp"

#include "framework/detail/command_args.hpp"
#include "framework/detail/event_hub.hpp"
#include "framework/detail/facilities.hpp"
#include "framework/detail/page_bridge.hpp"
#include "framework/detail/resource_table.hpp"
#include "framework/detail/runtime.hpp"
#include "framework/detail/scope.hpp"
#include "framework/detail/window_host.hpp"
#include "framework/page_origin.hpp"

#include <QWebEnginePage>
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
    // Caps the listeners one page document may hold at the limit ResourceTable gives for
    // "listener"; once the count reaches that limit, further listen calls fail.
    if (call.runtime.events().page_listener_count(&call.bridge, call.doc) >= ResourceTable::limit_of("listener")) {
        return call.fail("this page holds too many listener resources (at most " +
                         std::to_string(ResourceTable::limit_of("listener")) + ")");
    }
    // The answer is the value add_page_listener returns for the new listener.
    call.ok(call.runtime.events().add_page_listener(&call.bridge, call.doc, *event, *handler));
}

void event_unlisten(const Call& call) {
    const auto id = id_arg(call.args, "eventId");
    if (!id) {
        return call.fail(id.error());
    }
    // Unlisten answers success whatever remove finds, including for an id that is unknown.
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
    // A confined page may not emit events that is_program_event reserves for the program.
    if (call.confined && is_program_event(call.runtime.context(), *event)) {
        return call.fail("the event `" + *event + "` is emitted by the program only");
    }
    std::optional<std::string> target;
    // emit_to accepts its target either as a label string or as an object with a string "label"; a
    // missing target, or any other shape, fails the call.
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
    // A call without a payload emits null.
    call.runtime.post_emit(*event, payload == call.args.end() ? Json() : *payload, target);
    call.ok();
}

void resources_close(const Call& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        return call.fail(rid.error());
    }
    // When close reports false, the call fails with "not open".
    if (!call.runtime.resources().close(call.owner(), *rid)) {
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
             // No current links answers null.
             c.ok(links ? Json(*links) : Json());
         }},
        {"plugin:resources|close", resources_close},
    };
    return table;
}

} // namespace

// Matches only commands that start with `prefix`, and looks up the rest of the name;
// "plugin:window|show" with the prefix "plugin:window|" looks up "show". It returns false, without
// answering, when the prefix or the name does not match, so that the next runner can try.
bool run_from_table(const PageCall& call, std::string_view prefix, const PageCommands& table) {
    if (!call.command.starts_with(prefix)) {
        return false;
    }
    const auto found = table.find(std::string_view(call.command).substr(prefix.size()));
    if (found == table.end()) {
        return false;
    }
    found->second(call);
    return true;
}

void run_framework_command(Runtime& runtime, PageBridge& bridge, const std::string& doc,
                           const std::shared_ptr<WindowSlot>& caller, const RuntimeMessage& message,
                           const Respond& respond) {
    // Binary payloads and JSON that is not an object are turned away before any lookup.
    if (message.bytes_payload || !message.payload.is_object()) {
        respond(false, Json("invalid args for command " + message.cmd + ": expected a JSON object"));
        return;
    }
    // The calling window's current URL decides: any origin other than Local makes the call
    // confined.
    const bool confined =
        classify_page_origin(caller->host->page()->url().toEncoded().toStdString()).kind != PageOrigin::Kind::Local;
    // Checked before any handler runs: a remote page acts only on windows of its own window's group.
    if (confined) {
        if (const auto refused = scope_refusal(runtime.context(), caller->label, message.cmd, message.payload)) {
            respond(false, Json(*refused));
            return;
        }
    }
    const PageCall call{
        runtime, bridge, doc, caller, message.cmd, message.payload, respond, page_key(caller->label, doc), confined};
    // The local table is searched first, so its names are never passed to a facility runner.
    if (const auto found = commands().find(message.cmd); found != commands().end()) {
        found->second(call);
        return;
    }
    // Runners are tried in this order; the first that returns true has answered, and the search
    // stops.
    for (const auto run : {run_app_command, run_image_command, run_menu_command, run_tray_command, run_path_command,
                           run_webview_command, run_monitor_command, run_window_command, run_notification_command,
                           run_dialog_command, run_opener_command, run_updater_command}) {
        if (run(call)) {
            return;
        }
    }
    respond(false, Json("Command " + message.cmd + " is not supported by this program"));
}

} // namespace orvane::framework::detail
