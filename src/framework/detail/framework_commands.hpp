#pragma once

#include "framework/detail/page_call.hpp"
#include "framework/runtime_message.hpp"

#include <memory>
#include <string>

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// Runs a "plugin:<service>|<command>" that the permission check has already allowed.
void run_framework_command(Runtime& runtime, PageBridge& bridge, const std::string& doc,
                           const std::shared_ptr<WindowSlot>& caller, const RuntimeMessage& message,
                           const Respond& respond);

} // namespace orvane::framework::detail
