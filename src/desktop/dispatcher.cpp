#include "desktop/dispatcher.hpp"

#include "bridge/commands.hpp"
#include "desktop/bridge_events.hpp"
#include "desktop/console_routes.hpp"
#include "desktop/detached_window.hpp"
#include "desktop/guard.hpp"
#include "desktop/main_window.hpp"
#include "desktop/session_commands.hpp"
#include "desktop/tool_windows.hpp"
#include "framework/app_handle.hpp"
#include "session_store/commands.hpp"
#include "shell/command_table.hpp"

#include <expected>
#include <map>

namespace orvane::desktop {
namespace {

using framework::Json;
using Result = std::expected<Json, std::string>;

// What the framework supplies; collected before the JSON arguments.
struct Supplied {
    framework::AppHandle& app;
    const framework::Window& window;
    bridge::BridgeManager& manager;
    framework::Invoke& call;
};

using Body = Result (*)(Supplied&, const shell::CollectedArgs&);

Result null_result(const std::expected<void, std::string>& outcome) {
    if (!outcome) {
        return std::unexpected(outcome.error());
    }
    return Json(nullptr);
}

// Keys keep the record's order only as far as the framework's JSON type does.
Result status_result(const bridge::BridgeStatus& status) {
    return Json(bridge::to_json(status));
}

Result bridge_start(Supplied& in, const shell::CollectedArgs& args) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    auto status = bridge::bridge_start(bridge_event_sink(in.app), in.manager, args.string(0), args.string(1),
                                       args.string(2), args.string_list(3));
    if (!status) {
        return std::unexpected(status.error());
    }
    return status_result(*status);
}

Result bridge_stop(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status_result(bridge::bridge_stop(bridge_event_sink(in.app), in.manager));
}

Result bridge_status(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status_result(bridge::bridge_status(in.manager));
}

// The store commands run on the store's own thread and answer the page when they end; what these bodies return
// is not used once run_session_command has taken the call.
Result auth_store_get(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    run_session_command(in.call, [](session_store::CommandClock::time_point until) -> Result {
        auto value = session_store::auth_store_get(until);
        if (!value) {
            return std::unexpected(value.error());
        }
        return *value ? Json(**value) : Json(nullptr);
    });
    return Json(nullptr);
}

Result auth_store_set(Supplied& in, const shell::CollectedArgs& args) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    run_session_command(in.call, [value = args.string(0)](session_store::CommandClock::time_point until) {
        return null_result(session_store::auth_store_set(until, value));
    });
    return Json(nullptr);
}

Result auth_store_clear(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.window); !allowed) {
        return std::unexpected(allowed.error());
    }
    run_session_command(in.call, [](session_store::CommandClock::time_point until) {
        return null_result(session_store::auth_store_clear(until));
    });
    return Json(nullptr);
}

template <std::expected<void, std::string> (*Fn)(framework::AppHandle&, const framework::Window&)>
Result window_command(Supplied& in, const shell::CollectedArgs&) {
    return null_result(Fn(in.app, in.window));
}

Result main_ready(Supplied& in, const shell::CollectedArgs&) {
    auto ready = main_window_ready(in.app, in.window);
    if (!ready) {
        return std::unexpected(ready.error());
    }
    return Json(*ready);
}

Result open_detached(Supplied& in, const shell::CollectedArgs& args) {
    return null_result(open_detached_window(in.app, in.window, args.string(0), args.string(1), args.string(2)));
}

template <std::expected<void, std::string> (*Fn)(framework::AppHandle&, const std::string&)>
Result string_command(Supplied& in, const shell::CollectedArgs& args) {
    return null_result(Fn(in.app, args.string(0)));
}

template <std::expected<void, std::string> (*Fn)(framework::AppHandle&)>
Result app_command(Supplied& in, const shell::CollectedArgs&) {
    return null_result(Fn(in.app));
}

const std::map<std::string_view, Body>& bodies() {
    static const std::map<std::string_view, Body> table{
        {"bridge_start", bridge_start},
        {"bridge_stop", bridge_stop},
        {"bridge_status", bridge_status},
        {"auth_store_get", auth_store_get},
        {"auth_store_set", auth_store_set},
        {"auth_store_clear", auth_store_clear},
        {"reveal_main_window", window_command<reveal_main_window>},
        {"retry_main_window", window_command<retry_main_window>},
        {"relaunch_app", window_command<relaunch_app>},
        {"main_window_ready", main_ready},
        {"open_detached_window", open_detached},
        {"open_console_route", string_command<open_console_route>},
        {"dispatch_spotlight_goal", string_command<dispatch_spotlight_goal>},
        {"toggle_spotlight_window", app_command<toggle_spotlight_window>},
        {"hide_spotlight_window", app_command<hide_spotlight_window>},
        {"toggle_moxen_floating_window", app_command<toggle_moxen_floating_window>},
        {"open_bridge_window", app_command<open_bridge_window>},
        {"update_tray_status", string_command<update_tray_status>},
    };
    return table;
}

Result dispatch(framework::Invoke& call, const shell::CommandEntry& command) {
    // The framework always supplies these in this program; a call without them is refused, never run.
    if (!call.window) {
        return std::unexpected("command " + call.command + " was not invoked from a window");
    }
    auto manager = call.app.state<bridge::BridgeManager>();
    if (!manager) {
        return std::unexpected("state not managed for field `manager` on command `" + call.command + "`");
    }
    auto args = shell::collect_args(command, shell::CommandArgs(call.command, call.args, call.bytes_payload));
    if (!args) {
        return std::unexpected(args.error());
    }
    Supplied supplied{call.app, *call.window, *manager, call};
    return bodies().at(command.name)(supplied, *args);
}

} // namespace

bool handle_invoke(framework::Invoke& call) {
    const auto* command = shell::find_command(call.command);
    if (command == nullptr) {
        return false;
    }
    auto result = dispatch(call, *command);
    if (result) {
        call.resolve(std::move(*result));
    } else {
        call.reject(std::move(result.error()));
    }
    return true;
}

} // namespace orvane::desktop
