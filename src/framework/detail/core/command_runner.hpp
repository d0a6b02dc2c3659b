#pragma once

#include "framework/detail/core/command.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/runtime_message.hpp"

#include <map>
#include <memory>
#include <string>

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// Runs the framework commands of a table: one row per key.
class CommandRunner {
public:
    explicit CommandRunner(const CommandTable& table);

    // Runs a "plugin:<service>|<command>" that the permission check has already allowed for a page of `origin`: the
    // scope check first, then the row's handler.
    void run(Runtime& runtime, PageBridge& bridge, const std::string& doc, const std::shared_ptr<WindowSlot>& caller,
             const PageOrigin& origin, const RuntimeMessage& message, const Respond& respond,
             const RespondText& respond_text) const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

} // namespace orvane::framework::detail
