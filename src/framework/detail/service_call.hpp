#pragma once

#include "framework/detail/updater_commands.hpp"
#include "framework/json.hpp"

#include <memory>
#include <string>

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// One allowed "plugin:<service>|<command>" call as a service's command file sees it.
struct ServiceCall {
    Runtime& runtime;
    PageBridge& bridge;
    const std::string& doc;
    const std::shared_ptr<WindowSlot>& caller;
    const std::string& command;
    const Json& args;
    const Respond& respond;

    void fail(const std::string& text) const { respond(false, Json(text)); }
    void ok(Json value = Json()) const { respond(true, std::move(value)); }
};

} // namespace orvane::framework::detail
