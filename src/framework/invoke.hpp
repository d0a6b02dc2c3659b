#pragma once

#include "framework/app_context.hpp"
#include "framework/json.hpp"

#include <functional>
#include <memory>
#include <string>

namespace orvane::framework {

class AppHandle;
class Window;

// One application command from a page. Answer it once, with resolve() or reject(); later answers are ignored.
class Invoke {
public:
    using Responder = std::function<void(bool ok, Json value)>;

    Invoke(std::string command, Json args, bool bytes_payload, std::shared_ptr<Window> window, AppHandle& app,
           Responder responder, PageOrigin origin = {});

    const std::string command;
    const Json args;          // the arguments object (null when the payload was raw bytes)
    const bool bytes_payload; // the call carried raw bytes instead of a JSON object
    const std::shared_ptr<Window> window;
    AppHandle& app;
    // The calling page's origin, as the framework judged it when the call came in (remote unless it said otherwise).
    const PageOrigin origin;

    void resolve(Json value);
    void reject(std::string error);
    bool answered() const { return answered_; }
    // Hands the answer over to be given later (framework/deferred_answer.hpp); the call counts as answered.
    Responder take_responder();

private:
    Responder responder_;
    bool answered_ = false;
};

// Returns whether the command name was known; a false return must leave the call unanswered.
using InvokeHandler = std::function<bool(Invoke&)>;

} // namespace orvane::framework
