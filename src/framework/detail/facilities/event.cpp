#include "framework/detail/core/command_args.hpp"
#include "framework/detail/core/event_hub.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/facilities/facilities.hpp"

namespace orvane::framework::detail {

namespace {

using Call = PageCall;

void event_listen(const Call& call) {
    const auto event = string_arg(call.args, "event");
    const auto handler = channel_arg(call.args, "handler");
    if (!event || !handler) {
        return call.fail(!event ? event.error() : handler.error());
    }
    if (!valid_event_name(*event)) {
        return call.fail("invalid event name `" + *event + "`");
    }
    if (call.runtime.events().page_listener_count(&call.bridge, call.doc) >= ResourceTable::limit_of("listener")) {
        return call.fail("this page holds too many listener resources (at most " +
                         std::to_string(ResourceTable::limit_of("listener")) + ")");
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
    if (call.confined && is_program_event(call.runtime.context(), *event)) {
        return call.fail("the event `" + *event + "` is emitted by the program only");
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
} // namespace

CommandTable event_commands() {
    return {
        {"plugin:event|listen", kCallerOnly, event_listen},
        {"plugin:event|unlisten", kCallerOnly, event_unlisten},
        {"plugin:event|emit", kCallerOnly, [](const Call& c) { event_emit(c, false); }},
        {"plugin:event|emit_to", Target{"target", "window"}, [](const Call& c) { event_emit(c, true); }},
    };
}

} // namespace orvane::framework::detail
