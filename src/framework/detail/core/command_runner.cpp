/*
 * Builds the framework's command table, keyed "plugin:<service>|<name>", and dispatches each page
 * call through it. Before any handler runs, run checks in turn that the payload is a JSON object,
 * that the command is known, that a confined page's scope allows it, and that the service it needs
 * is registered. Each refusal is answered through respond with ok false. Only after all four
 * checks is a PageCall built and the handler invoked.
 */
#include "framework/detail/core/command_runner.hpp"

#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/core/window_host.hpp"

#include <QWebEnginePage>

namespace orvane::framework::detail {

CommandTable rows(std::string_view service, const PageCommands& handlers, Target target) {
    CommandTable table;
    for (const auto& [name, handler] : handlers) {
        // For service "window" and handler name "show", the key is "plugin:window|show".
        table.push_back({"plugin:" + std::string(service) + "|" + name, target, handler});
    }
    return table;
}

CommandTable service_rows(std::string_view service, const PageCommands& handlers, Target target) {
    CommandTable table = rows(service, handlers, target);
    for (auto& command : table) {
        // Marks each row with its own service name, which run later checks with has_service.
        command.needs = std::string(service);
    }
    return table;
}

CommandRunner::CommandRunner(const CommandTable& table) {
    for (const auto& command : table) {
        commands_.emplace(command.key, command);
    }
}

void CommandRunner::run(Runtime& runtime, PageBridge& bridge, const std::string& doc,
                        const std::shared_ptr<WindowSlot>& caller, const PageOrigin& origin,
                        const RuntimeMessage& message, const Respond& respond, const RespondText& respond_text) const {
    // Bytes payloads and JSON values that are not objects (arrays, strings, null) are refused
    // before the command lookup, so every handler can read its arguments as an object.
    if (message.bytes_payload || !message.payload.is_object()) {
        respond(false, Json("invalid args for command " + message.cmd + ": expected a JSON object"));
        return;
    }
    const auto found = commands_.find(message.cmd);
    if (found == commands_.end()) {
        respond(false, Json("Command " + message.cmd + " is not supported by this program"));
        return;
    }
    const Command& command = found->second;
    const bool confined = is_confined(runtime.context(), caller->label, origin);
    // Checked before any handler runs: a confined page acts only on windows of its own window's group.
    if (confined) {
        if (const auto refused = scope_refusal(runtime.context(), caller->label, command, message.payload)) {
            respond(false, Json(*refused));
            return;
        }
    }
    // Comes after the scope check, so a confined page that is out of scope hears the scope refusal
    // even when the service is also missing.
    if (!command.needs.empty() && !runtime.has_service(command.needs)) {
        respond(false, Json("the " + command.needs + " service is not registered"));
        return;
    }
    // The confinement worked out above is passed along, so the handler sees the same answer the
    // scope check used.
    const PageCall call{runtime,         bridge,  doc,          caller, message.cmd,
                        message.payload, respond, respond_text, origin, page_key(caller->label, doc),
                        confined};
    command.run(call);
}

} // namespace orvane::framework::detail
