/*
 * Turns each decoded page message into a command run and one answer. A decoding failure is
 * answered only when it carries a callback id. A valid message is refused if its window is gone,
 * then judged by the page's origin: "plugin:" commands pass the context's permission check and go
 * to the command runner, and other commands go to the application handler, only for pages that are
 * not confined and only if such a handler is set. Answers return through the bridge, guarded
 * against its deletion.
 */
#include "framework/detail/core/answer_worker.hpp"
#include "framework/detail/core/command_runner.hpp"
#include "framework/detail/core/message_reader.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/page_origin.hpp"

#include <QPointer>
#include <QWebEnginePage>
#include <exception>

namespace orvane::framework::detail {

void Runtime::handle_message(PageBridge& bridge, const std::string& doc,
                             std::expected<RuntimeMessage, MessageError>&& decoded) {
    if (!decoded) {
        // With no callback id there is no waiting call on the page to fail, so the message is
        // dropped.
        if (decoded.error().callback) {
            bridge.answer(doc, *decoded.error().callback, false, Json(decoded.error().text));
        }
        return;
    }
    route(bridge, doc, *decoded);
}

MessageReader& Runtime::message_reader() {
    return facility_state<MessageReader>([] { return new MessageReader(); });
}

AnswerWorker& Runtime::answer_worker() {
    return facility_state<AnswerWorker>([] { return new AnswerWorker(); });
}

void Runtime::route(PageBridge& bridge, const std::string& doc, RuntimeMessage& message) {
    const auto slot = bridge.window_slot();
    if (!slot || !slot->host) {
        // A page can outlive its window by a turn of the event loop; it gets a refusal, never silence.
        const std::string label = slot ? slot->label : std::string();
        bridge.answer(doc, message.callback, false, Json("window `" + label + "` no longer exists"));
        return;
    }
    // The respond closures are std::function values a command may keep and run after route
    // returns, so they hold a QPointer and copy doc and callback instead of referring to this
    // frame.
    QPointer<PageBridge> guard(&bridge);
    const auto callback = message.callback;
    Respond respond = [this, guard, doc, callback](bool ok, Json value) {
        // A restart leaves the asking page unanswered; the process is about to go.
        if (guard && !restart_requested_) {
            guard->answer(doc, callback, ok, std::move(value));
        }
    };
    RespondText respond_text = [this, guard, doc, callback](bool ok, std::string json, AnswerHold hold) {
        if (guard && !restart_requested_) {
            guard->answer_text(doc, callback, ok, std::move(json), std::move(hold));
        }
    };
    // The origin is judged from the page's URL at the time of this call.
    const std::string page_url = slot->host->page()->url().toEncoded().toStdString();
    const PageOrigin origin = classify_page_origin(page_url);
    const std::string refused = "Command " + message.cmd + " not allowed by ACL";

    try {
        if (message.cmd.starts_with("plugin:")) {
            // With no permission check set, every plugin command is refused.
            if (!context_.permission_check || !context_.permission_check(message.cmd, slot->label, origin)) {
                respond(false, Json(refused));
                return;
            }
            commands_.run(*this, bridge, doc, slot, origin, message, respond, respond_text);
            return;
        }
        // Application commands are for the program's own pages in windows that are not confined.
        if (is_confined(context_, slot->label, origin)) {
            respond(false, Json(refused));
            return;
        }
        if (!handlers_.app_command) {
            respond(false, Json("Command " + message.cmd + " not found"));
            return;
        }
        // The message is moved into the handler; nothing after this line reads it.
        handlers_.app_command(*this, slot, origin, std::move(message), respond);
    } catch (const std::exception& error) {
        // A command body must not take the event loop down with it.
        respond(false, Json(std::string("internal error: ") + error.what()));
    }
}

} // namespace orvane::framework::detail
