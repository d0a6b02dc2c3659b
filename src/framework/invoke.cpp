/*
 * Lets an application command be answered at most once: answered_ turns true on the first resolve,
 * reject or take_responder, and later calls do nothing.
 */
#include "framework/invoke.hpp"

#include <utility>

namespace orvane::framework {

Invoke::Invoke(std::string command, Json args, bool bytes_payload, std::shared_ptr<Window> window, AppHandle& app,
               Responder responder, PageOrigin origin)
    : command(std::move(command)), args(std::move(args)), bytes_payload(bytes_payload), window(std::move(window)),
      app(app), origin(std::move(origin)), responder_(std::move(responder)) {}

void Invoke::resolve(Json value) {
    if (answered_) {
        return;
    }
    answered_ = true;
    // With no responder the call still counts as answered, but nothing reaches the page.
    if (responder_) {
        responder_(true, std::move(value));
    }
}

void Invoke::reject(std::string error) {
    if (answered_) {
        return;
    }
    answered_ = true;
    if (responder_) {
        responder_(false, Json(std::move(error)));
    }
}

Invoke::Responder Invoke::take_responder() {
    if (answered_) {
        return {};
    }
    answered_ = true;
    // Moving out leaves responder_ empty, so this object can no longer answer by itself.
    return std::move(responder_);
}

} // namespace orvane::framework
