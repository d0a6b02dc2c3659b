#include "framework/detail/framework_commands.hpp"

#include "framework/detail/command_args.hpp"
#include "framework/detail/event_hub.hpp"
#include "framework/detail/page_bridge.hpp"
#include "framework/detail/page_call.hpp"
#include "framework/detail/runtime.hpp"
#include "framework/detail/window_commands.hpp"
#include "framework/detail/window_host.hpp"
#include "framework/services/dialogs.hpp"
#include "framework/services/notifications.hpp"
#include "framework/services/opener.hpp"

#include <QString>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

struct Call {
    Runtime& runtime;
    PageBridge& bridge;
    const std::string& doc;
    const std::shared_ptr<WindowSlot>& caller;
    const Json& args;
    const Respond& respond;

    void fail(const std::string& text) const { respond(false, Json(text)); }
    void ok(Json value = Json()) const { respond(true, std::move(value)); }
};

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

services::Notifications* notifications(const Call& call) {
    auto* service = call.runtime.notifications();
    if (service == nullptr) {
        call.fail("the notification service is not registered");
    }
    return service;
}

void notify(const Call& call) {
    auto* service = notifications(call);
    if (service == nullptr) {
        return;
    }
    const auto options = call.args.find("options");
    if (options == call.args.end() || !options->is_object()) {
        return call.fail("missing required key options");
    }
    const auto title = optional_string_arg(*options, "title");
    const auto body = optional_string_arg(*options, "body");
    if (!title || !body) {
        return call.fail(!title ? title.error() : body.error());
    }
    const auto shown =
        service->notify(QString::fromStdString(title->value_or("")), QString::fromStdString(body->value_or("")));
    shown ? call.ok() : call.fail(shown.error().toStdString());
}

void open_url(const Call& call) {
    auto* opener = call.runtime.opener();
    if (opener == nullptr) {
        return call.fail("the opener service is not registered");
    }
    const auto url = string_arg(call.args, "url");
    const auto with = optional_string_arg(call.args, "with");
    if (!url || !with) {
        return call.fail(!url ? url.error() : with.error());
    }
    if (*with) {
        return call.fail("opening a URL with a chosen program is not supported");
    }
    const auto opened = opener->open_url(QString::fromStdString(*url));
    opened ? call.ok() : call.fail(opened.error().toStdString());
}

void dialog_message(const Call& call) {
    if (!call.runtime.has_plugin("dialog")) {
        return call.fail("the dialog service is not registered");
    }
    const auto message = string_arg(call.args, "message");
    const auto title = optional_string_arg(call.args, "title");
    const auto kind_text = optional_string_arg(call.args, "kind");
    if (!message || !title || !kind_text) {
        return call.fail(!message ? message.error() : !title ? title.error() : kind_text.error());
    }
    const auto kind = services::parse_message_kind(kind_text->has_value() ? QString::fromStdString(**kind_text) : "");
    if (!kind) {
        return call.fail(kind.error().toStdString());
    }
    services::show_message(call.caller->host.data(), QString::fromStdString(title->value_or("")),
                           QString::fromStdString(*message), *kind,
                           [respond = call.respond] { respond(true, Json()); });
}

void updater_check(const Call& call) {
    if (call.runtime.updater() == nullptr) {
        return call.fail("the updater service is not registered");
    }
    call.runtime.updater()->check(call.respond);
}

void updater_download_and_install(const Call& call) {
    if (call.runtime.updater() == nullptr) {
        return call.fail("the updater service is not registered");
    }
    const auto rid = id_arg(call.args, "rid");
    const auto channel = channel_arg(call.args, "onEvent");
    if (!rid || !channel) {
        return call.fail(!rid ? rid.error() : channel.error());
    }
    QPointer<PageBridge> bridge(&call.bridge);
    call.runtime.updater()->download_and_install(
        *rid,
        [bridge, doc = call.doc, channel = *channel](Json message) {
            if (bridge) {
                bridge->send(doc, channel, message);
            }
        },
        call.respond);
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
        {"plugin:notification|is_permission_granted",
         [](const Call& c) {
             if (auto* service = notifications(c)) {
                 c.ok(service->available());
             }
         }},
        {"plugin:notification|request_permission",
         [](const Call& c) {
             if (auto* service = notifications(c)) {
                 c.ok(service->available() ? "granted" : "denied");
             }
         }},
        {"plugin:notification|permission_state",
         [](const Call& c) {
             if (auto* service = notifications(c)) {
                 c.ok(service->available() ? "granted" : "denied");
             }
         }},
        {"plugin:notification|notify", notify},
        {"plugin:opener|open_url", open_url},
        {"plugin:dialog|message", dialog_message},
        {"plugin:deep-link|get_current",
         [](const Call& c) {
             const auto links = c.runtime.deep_link().get_current();
             c.ok(links ? Json(*links) : Json());
         }},
        {"plugin:updater|check", updater_check},
        {"plugin:updater|download_and_install", updater_download_and_install},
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
    const Call call{runtime, bridge, doc, caller, message.payload, respond};
    if (const auto found = commands().find(message.cmd); found != commands().end()) {
        found->second(call);
        return;
    }
    const PageCall page_call{runtime, bridge, doc, caller, message.payload, respond};
    for (const auto run : {run_app_command, run_image_command, run_menu_command, run_tray_command, run_path_command,
                           run_webview_command, run_monitor_command}) {
        if (run(page_call, message.cmd)) {
            return;
        }
    }
    if (run_window_command(runtime, caller, message.cmd, message.payload, respond)) {
        return;
    }
    respond(false, Json("Command " + message.cmd + " is not supported by this program"));
}

} // namespace orvane::framework::detail
