/*
 * Routes page invocations to command bodies. handle_invoke looks the name up in the command table
 * and returns false for unknown names. dispatch checks for a calling window, fetches the
 * BridgeManager state and collects typed arguments. run then switches on the AppCommand to a body
 * that yields JSON or error text, which becomes resolve or reject. Every bridge and auth store
 * command first requires ensure_local_window. The window, route and tray commands go straight to
 * the desktop helpers.
 */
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

namespace orvane::desktop {
namespace {

using framework::Json;
using Result = std::expected<Json, std::string>;

// What the framework supplies; collected before the JSON arguments.
struct Supplied {
    // These are references into the current invocation and live only for one dispatch call.
    framework::AppHandle& app;
    bridge::BridgeManager& manager;
    framework::Invoke& call;
};

// Maps a void outcome to JSON null on success, or passes its error text through.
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

// The guard comes first, so a refused caller never reaches the manager.
Result bridge_start(Supplied& in, const shell::CollectedArgs& args) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    auto status =
        bridge::bridge_start(bridge_event_sink(in.app), in.manager, args.string("baseUrl"), args.string("tunnelId"),
                             args.string("connectorToken"), args.string_list("allowedTargets"));
    if (!status) {
        return std::unexpected(status.error());
    }
    return status_result(*status);
}

Result bridge_stop(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    // The reply carries the bridge status after stopping.
    return status_result(bridge::bridge_stop(bridge_event_sink(in.app), in.manager));
}

Result bridge_status(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status_result(bridge::bridge_status(in.manager));
}

// The store commands run on the store's own thread and answer the page when they end; what these bodies return
// is not used once run_session_command has taken the call.
Result auth_store_get(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    // The body receives a deadline, until, for the store call.
    run_session_command(in.call, [](session_store::CommandClock::time_point until) -> Result {
        auto value = session_store::auth_store_get(until);
        if (!value) {
            return std::unexpected(value.error());
        }
        // The outer layer is the store error; the inner optional gives the stored text, or JSON
        // null when nothing is stored.
        return *value ? Json(**value) : Json(nullptr);
    });
    return Json(nullptr);
}

Result auth_store_set(Supplied& in, const shell::CollectedArgs& args) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    // value is copied into the lambda because the body runs on the store thread after args has
    // gone.
    run_session_command(in.call, [value = args.string("value")](session_store::CommandClock::time_point until) {
        return null_result(session_store::auth_store_set(until, value));
    });
    return Json(nullptr);
}

Result auth_store_clear(Supplied& in, const shell::CollectedArgs&) {
    if (auto allowed = ensure_local_window(in.call); !allowed) {
        return std::unexpected(allowed.error());
    }
    run_session_command(in.call, [](session_store::CommandClock::time_point until) {
        return null_result(session_store::auth_store_clear(until));
    });
    return Json(nullptr);
}

// A function-pointer template lets every window command that takes the app and the call share one
// adaptor.
template <std::expected<void, std::string> (*Fn)(framework::AppHandle&, const framework::Invoke&)>
Result window_command(Supplied& in, const shell::CollectedArgs&) {
    return null_result(Fn(in.app, in.call));
}

Result main_ready(Supplied& in, const shell::CollectedArgs&) {
    auto ready = main_window_ready(in.app, in.call);
    if (!ready) {
        return std::unexpected(ready.error());
    }
    // Whatever main_window_ready reports is sent back as JSON.
    return Json(*ready);
}

Result open_detached(Supplied& in, const shell::CollectedArgs& args) {
    return null_result(
        open_detached_window(in.app, in.call, args.string("label"), args.string("title"), args.string("hashRoute")));
}

// The same adaptor pattern serves commands that need only the app handle.
template <std::expected<void, std::string> (*Fn)(framework::AppHandle&)>
Result app_command(Supplied& in, const shell::CollectedArgs&) {
    return null_result(Fn(in.app));
}

Result run(shell::AppCommand command, Supplied& in, const shell::CollectedArgs& args) {
    using enum shell::AppCommand;
    // Without a default, the compiler names any command of the table that has no body here.
    switch (command) {
    case BridgeStart:
        return bridge_start(in, args);
    case BridgeStop:
        return bridge_stop(in, args);
    case BridgeStatus:
        return bridge_status(in, args);
    case AuthStoreGet:
        return auth_store_get(in, args);
    case AuthStoreSet:
        return auth_store_set(in, args);
    case AuthStoreClear:
        return auth_store_clear(in, args);
    case RevealMainWindow:
        return window_command<reveal_main_window>(in, args);
    case RetryMainWindow:
        return window_command<retry_main_window>(in, args);
    case RelaunchApp:
        return window_command<relaunch_app>(in, args);
    case MainWindowReady:
        return main_ready(in, args);
    case OpenDetachedWindow:
        return open_detached(in, args);
    case OpenConsoleRoute:
        return null_result(open_console_route(in.app, args.string("route")));
    case DispatchSpotlightGoal:
        return null_result(dispatch_spotlight_goal(in.app, args.string("goal")));
    case ToggleSpotlightWindow:
        return app_command<toggle_spotlight_window>(in, args);
    case HideSpotlightWindow:
        return app_command<hide_spotlight_window>(in, args);
    case ToggleMoxenFloatingWindow:
        return app_command<toggle_moxen_floating_window>(in, args);
    case OpenBridgeWindow:
        return app_command<open_bridge_window>(in, args);
    case UpdateTrayStatus:
        return null_result(update_tray_status(in.app, args.string("tooltip")));
    }
    // Reached only if command holds a value outside the listed enumerators.
    return std::unexpected("command " + in.call.command + " has no body");
}

Result dispatch(framework::Invoke& call, const shell::CommandEntry& command) {
    // The framework always supplies these in this program; a call without them is refused, never run.
    if (!call.window) {
        return std::unexpected("command " + call.command + " was not invoked from a window");
    }
    // A missing BridgeManager refuses every command, including those that never use it.
    auto manager = call.app.state<bridge::BridgeManager>();
    if (!manager) {
        return std::unexpected("state not managed for field `manager` on command `" + call.command + "`");
    }
    // Arguments are collected as the table entry describes, and a collection error rejects the
    // call before any body runs.
    auto args = shell::collect_args(command, shell::CommandArgs(call.command, call.args, call.bytes_payload));
    if (!args) {
        return std::unexpected(args.error());
    }
    // Supplied is built only after every check has passed.
    Supplied supplied{call.app, *manager, call};
    return run(command.id, supplied, *args);
}

} // namespace

bool handle_invoke(framework::Invoke& call) {
    const auto* command = shell::find_command(call.command);
    if (command == nullptr) {
        // False means this handler did not take the invocation.
        return false;
    }
    auto result = dispatch(call, *command);
    if (result) {
        // A successful result resolves the call and an error rejects it; either way a found
        // command returns true.
        call.resolve(std::move(*result));
    } else {
        call.reject(std::move(result.error()));
    }
    return true;
}

} // namespace orvane::desktop
