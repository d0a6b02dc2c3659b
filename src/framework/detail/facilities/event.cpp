#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/event_hub.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/page_listener.hpp"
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
    const auto added = call.runtime.resources().add(
        call.owner(), std::make_shared<PageListener>("event", call.bridge, call.doc, *event, *handler));
    added ? call.ok(*added) : call.fail(added.error());
}

void event_unlisten(const Call& call) {
    const auto id = id_arg(call.args, "eventId");
    if (!id) {
        return call.fail(id.error());
    }
    // Another page's id, or one of this page's resources that is no event listener, is left alone.
    if (const auto listener = call.runtime.resources().get<PageListener>(call.owner(), *id);
        listener && listener->is("event")) {
        call.runtime.resources().close(call.owner(), *id);
    }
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
    Audience audience;
    if (call.confined) {
        // A confined page speaks only to its own window group, like its `emit_to`.
        audience.group_of = call.caller->label;
    }
    if (targeted) {
        const auto found = call.args.find("target");
        if (found != call.args.end() && found->is_string()) {
            audience.window = found->get<std::string>();
        } else if (found != call.args.end() && found->is_object() && found->contains("label") &&
                   (*found)["label"].is_string()) {
            audience.window = (*found)["label"].get<std::string>();
        } else {
            return call.fail("invalid type for key target: expected a window label");
        }
    }
    const auto found = call.args.find("payload");
    Json payload = found == call.args.end() ? Json() : *found;
    // One big event on its way at a time: a page that emits faster than its listeners take the events in gets a
    // refusal, not a program that keeps every payload. The emit is answered once its event has reached every page
    // listener, so a page that waits for that is refused only while another page's big event is on its way.
    if (call.runtime.events().delivering_big() && json_longer_than(payload, PageBridge::kInlineTextLength)) {
        return call.fail("the event `" + *event + "` was refused: an earlier large event is still on its way");
    }
    call.runtime.post_emit(*event, std::move(payload), std::move(audience),
                           [respond = call.respond] { respond(true, Json()); });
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
