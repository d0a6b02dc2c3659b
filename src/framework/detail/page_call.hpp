#pragma once

#include "framework/detail/updater_commands.hpp"
#include "framework/json.hpp"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// One allowed "plugin:<service>|<command>" call from a page, as the service command files receive it.
struct PageCall {
    Runtime& runtime;
    PageBridge& bridge;
    const std::string& doc;
    const std::shared_ptr<WindowSlot>& caller;
    const Json& args;
    const Respond& respond;

    void fail(const std::string& text) const { respond(false, Json(text)); }
    void ok(Json value = Json()) const { respond(true, std::move(value)); }
    // Resources belong to the window whose page made them.
    const std::string& owner() const;
    // The window named by the label under `key`, or the caller's when there is none; answers `missing` and gives
    // null when no such window is open.
    std::shared_ptr<WindowSlot> window_arg(const char* key, const std::string& missing) const;
};

// A page's callback channel that outlives the call which handed it over; sends nothing once the page is gone.
class PageChannel {
public:
    PageChannel(PageBridge& bridge, std::string doc, std::uint64_t id);
    void send(const Json& value) const;

private:
    QPointer<PageBridge> bridge_;
    std::string doc_;
    std::uint64_t id_;
};

// A service's commands by name, without the "plugin:<service>|" prefix.
using PageCommands = std::map<std::string, std::function<void(const PageCall&)>, std::less<>>;

// Runs `command` when it is `prefix` followed by a name in `table` and returns true; false for any other key.
bool run_from_table(const PageCall& call, const std::string& command, std::string_view prefix,
                    const PageCommands& table);

// The service command files; each answers and returns true for its own keys, false for any other.
bool run_app_command(const PageCall& call, const std::string& command);
bool run_image_command(const PageCall& call, const std::string& command);
bool run_menu_command(const PageCall& call, const std::string& command);
bool run_tray_command(const PageCall& call, const std::string& command);
bool run_path_command(const PageCall& call, const std::string& command);
bool run_webview_command(const PageCall& call, const std::string& command);
bool run_monitor_command(const PageCall& call, const std::string& command);

} // namespace orvane::framework::detail
