/*
 * Answers page commands by name from a fixed table of 17 entries, each pairing a name with a body
 * that turns the call and its parsed arguments into JSON or an error string. handle_invoke finds
 * the entry, builds the CommandArgs, runs the body, and then resolves or rejects the call with the
 * result. Bodies that act on the bridge or the stored session first need a calling window, and for
 * bridge work the app's BridgeManager state. They then parse their arguments and pass
 * ensure_local_window on that window before acting.
 */
#include "lib/dispatcher.hpp"

#include "bridge/commands.hpp"
#include "framework/app_handle.hpp"
#include "lib/bridge_events.hpp"
#include "lib/console_routes.hpp"
#include "lib/detached_window.hpp"
#include "lib/guard.hpp"
#include "lib/main_window.hpp"
#include "lib/tool_windows.hpp"
#include "session_store/commands.hpp"
#include "shell/command_args.hpp"

#include <array>
#include <expected>
#include <functional>

namespace orvane::lib {
namespace {

using framework::Json;
using Result = std::expected<Json, std::string>;
using Body = Result (*)(framework::Invoke&, const shell::CommandArgs&);

// Serves commands that give the page nothing back: success becomes JSON null, and a failure's
// message is passed through unchanged.
Result null_result(const std::expected<void, std::string>& outcome) {
    if (!outcome) {
        return std::unexpected(outcome.error());
    }
    return Json(nullptr);
}

Result status_result(const bridge::BridgeStatus& status) {
    return Json(bridge::to_json(status));
}

// Supplied parameters come before the JSON arguments; these never fail in this program, but a call
// without them is refused rather than run.
std::expected<const framework::Window*, std::string> calling_window(const framework::Invoke& call) {
    if (!call.window) {
        return std::unexpected("command " + call.command + " was not invoked from a window");
    }
    return call.window.get();
}

// An empty pointer from the app state means no BridgeManager was registered; the message names the
// command so the page can tell which call hit it.
std::expected<std::shared_ptr<bridge::BridgeManager>, std::string> managed_bridge(const framework::Invoke& call) {
    auto manager = call.app.state<bridge::BridgeManager>();
    if (!manager) {
        return std::unexpected("state not managed for field `manager` on command `" + call.command + "`");
    }
    return manager;
}

// Both lookups run before either is checked, so when both fail the window error is the one
// reported. Arguments are then read in a fixed order (baseUrl, tunnelId, connectorToken,
// allowedTargets), and the first missing or mistyped one ends the call with its own error.
Result bridge_start(framework::Invoke& call, const shell::CommandArgs& args) {
    auto window = calling_window(call);
    auto manager = managed_bridge(call);
    if (!window || !manager) {
        return std::unexpected(!window ? window.error() : manager.error());
    }
    auto base_url = args.string("baseUrl");
    if (!base_url) {
        return std::unexpected(base_url.error());
    }
    auto tunnel_id = args.string("tunnelId");
    if (!tunnel_id) {
        return std::unexpected(tunnel_id.error());
    }
    auto token = args.string("connectorToken");
    if (!token) {
        return std::unexpected(token.error());
    }
    auto targets = args.string_list("allowedTargets");
    if (!targets) {
        return std::unexpected(targets.error());
    }
    // This check comes after every argument has parsed, so a malformed call gets the argument
    // error, but nothing reaches the bridge until the window is allowed.
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    auto status = bridge::bridge_start(bridge_event_sink(call.app), **manager, std::move(*base_url),
                                       std::move(*tunnel_id), std::move(*token), std::move(*targets));
    if (!status) {
        return std::unexpected(status.error());
    }
    return status_result(*status);
}

// Takes no arguments; events from stopping go through the same sink as bridge_start's.
Result bridge_stop(framework::Invoke& call, const shell::CommandArgs&) {
    auto window = calling_window(call);
    auto manager = managed_bridge(call);
    if (!window || !manager) {
        return std::unexpected(!window ? window.error() : manager.error());
    }
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status_result(bridge::bridge_stop(bridge_event_sink(call.app), **manager));
}

Result bridge_status(framework::Invoke& call, const shell::CommandArgs&) {
    auto window = calling_window(call);
    auto manager = managed_bridge(call);
    if (!window || !manager) {
        return std::unexpected(!window ? window.error() : manager.error());
    }
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return status_result(bridge::bridge_status(**manager));
}

Result auth_store_get(framework::Invoke& call, const shell::CommandArgs&) {
    auto window = calling_window(call);
    if (!window) {
        return std::unexpected(window.error());
    }
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    auto value = session_store::auth_store_get();
    if (!value) {
        return std::unexpected(value.error());
    }
    // An absent session is not an error: the optional's empty state reaches the page as JSON null.
    return *value ? Json(**value) : Json(nullptr);
}

Result auth_store_set(framework::Invoke& call, const shell::CommandArgs& args) {
    auto window = calling_window(call);
    if (!window) {
        return std::unexpected(window.error());
    }
    // As in bridge_start, the argument is read before the window is checked, so a missing "value"
    // is reported even for a window that would be refused.
    auto value = args.string("value");
    if (!value) {
        return std::unexpected(value.error());
    }
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return null_result(session_store::auth_store_set(*value));
}

Result auth_store_clear(framework::Invoke& call, const shell::CommandArgs&) {
    auto window = calling_window(call);
    if (!window) {
        return std::unexpected(window.error());
    }
    if (auto allowed = ensure_local_window(**window); !allowed) {
        return std::unexpected(allowed.error());
    }
    return null_result(session_store::auth_store_clear());
}

// The function is a template argument, so each instantiation has exactly the Body signature and
// can sit in the table. It needs a calling window but runs no ensure_local_window check.
template <std::expected<void, std::string> (*Fn)(framework::AppHandle&, const framework::Window&)>
Result window_command(framework::Invoke& call, const shell::CommandArgs&) {
    auto window = calling_window(call);
    if (!window) {
        return std::unexpected(window.error());
    }
    return null_result(Fn(call.app, **window));
}

Result open_detached(framework::Invoke& call, const shell::CommandArgs& args) {
    auto window = calling_window(call);
    if (!window) {
        return std::unexpected(window.error());
    }
    auto label = args.string("label");
    if (!label) {
        return std::unexpected(label.error());
    }
    auto title = args.string("title");
    if (!title) {
        return std::unexpected(title.error());
    }
    auto hash_route = args.string("hashRoute");
    if (!hash_route) {
        return std::unexpected(hash_route.error());
    }
    return null_result(open_detached_window(call.app, **window, *label, *title, *hash_route));
}

// The extra key parameter means this is not a Body itself; open_route and the wrappers after it
// fix the key. No calling window is required here.
template <std::expected<void, std::string> (*Fn)(framework::AppHandle&, const std::string&)>
Result one_string_command(framework::Invoke& call, const shell::CommandArgs& args, const char* key) {
    auto value = args.string(key);
    if (!value) {
        return std::unexpected(value.error());
    }
    return null_result(Fn(call.app, *value));
}

Result open_route(framework::Invoke& call, const shell::CommandArgs& args) {
    return one_string_command<open_console_route>(call, args, "route");
}

Result spotlight_goal(framework::Invoke& call, const shell::CommandArgs& args) {
    return one_string_command<dispatch_spotlight_goal>(call, args, "goal");
}

Result tray_status(framework::Invoke& call, const shell::CommandArgs& args) {
    return one_string_command<update_tray_status>(call, args, "tooltip");
}

// For commands that need neither a window nor arguments; anything the page sends is ignored.
template <std::expected<void, std::string> (*Fn)(framework::AppHandle&)>
Result app_command(framework::Invoke& call, const shell::CommandArgs&) {
    return null_result(Fn(call.app));
}

struct Command {
    std::string_view name;
    Body body;
};

// The size 17 is repeated in names below, and the two must change together.
constexpr std::array<Command, 17> commands{{
    {"bridge_start", bridge_start},
    {"bridge_stop", bridge_stop},
    {"bridge_status", bridge_status},
    {"auth_store_get", auth_store_get},
    {"auth_store_set", auth_store_set},
    {"auth_store_clear", auth_store_clear},
    {"reveal_main_window", window_command<reveal_main_window>},
    {"retry_main_window", window_command<retry_main_window>},
    {"relaunch_app", window_command<relaunch_app>},
    {"open_detached_window", open_detached},
    {"open_console_route", open_route},
    {"dispatch_spotlight_goal", spotlight_goal},
    {"toggle_spotlight_window", app_command<toggle_spotlight_window>},
    {"hide_spotlight_window", app_command<hide_spotlight_window>},
    {"toggle_moxen_floating_window", app_command<toggle_moxen_floating_window>},
    {"open_bridge_window", app_command<open_bridge_window>},
    {"update_tray_status", tray_status},
}};

// Built once at static initialisation by copying the table's names in order, so command_names
// lists them exactly as handle_invoke searches them.
const std::array<std::string_view, 17> names = [] {
    std::array<std::string_view, 17> out{};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        out[i] = commands[i].name;
    }
    return out;
}();

} // namespace

// A linear scan where the first entry with a matching name wins, so a duplicate name further down
// would never run. CommandArgs is built only once a name matches. The return is true whether the
// body resolved or rejected, and false leaves the call unanswered for other handlers.
bool handle_invoke(framework::Invoke& call) {
    for (const auto& command : commands) {
        if (command.name != call.command) {
            continue;
        }
        const shell::CommandArgs args(call.command, call.args, call.bytes_payload);
        auto result = command.body(call, args);
        if (result) {
            call.resolve(std::move(*result));
        } else {
            call.reject(std::move(result.error()));
        }
        return true;
    }
    return false;
}

// The span points into a namespace-scope array, so it stays valid for the rest of the program.
std::span<const std::string_view> command_names() {
    return names;
}

} // namespace orvane::lib
