#include "shell/command_table.hpp"

#include <array>

namespace orvane::shell {
namespace {

using Type = ArgEntry::Type;

constexpr std::array<ArgEntry, 4> bridge_start_args{{
    {"baseUrl", Type::String},
    {"tunnelId", Type::String},
    {"connectorToken", Type::String},
    {"allowedTargets", Type::StringList},
}};
constexpr std::array<ArgEntry, 1> value_arg{{{"value", Type::String}}};
constexpr std::array<ArgEntry, 3> detached_args{{
    {"label", Type::String},
    {"title", Type::String},
    {"hashRoute", Type::String},
}};
constexpr std::array<ArgEntry, 1> route_arg{{{"route", Type::String}}};
constexpr std::array<ArgEntry, 1> goal_arg{{{"goal", Type::String}}};
constexpr std::array<ArgEntry, 1> tooltip_arg{{{"tooltip", Type::String}}};

constexpr std::array<CommandEntry, 18> commands{{
    {"bridge_start", bridge_start_args},
    {"bridge_stop", {}},
    {"bridge_status", {}},
    {"auth_store_get", {}},
    {"auth_store_set", value_arg},
    {"auth_store_clear", {}},
    {"reveal_main_window", {}},
    {"retry_main_window", {}},
    {"relaunch_app", {}},
    {"main_window_ready", {}},
    {"open_detached_window", detached_args},
    {"open_console_route", route_arg},
    {"dispatch_spotlight_goal", goal_arg},
    {"toggle_spotlight_window", {}},
    {"hide_spotlight_window", {}},
    {"toggle_moxen_floating_window", {}},
    {"open_bridge_window", {}},
    {"update_tray_status", tooltip_arg},
}};

} // namespace

const CommandEntry* find_command(std::string_view name) {
    for (const auto& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

std::expected<CollectedArgs, std::string> collect_args(const CommandEntry& command, const CommandArgs& args) {
    std::vector<CollectedArgs::Value> values;
    values.reserve(command.args.size());
    for (const auto& arg : command.args) {
        if (arg.type == Type::String) {
            auto value = args.string(arg.key);
            if (!value) {
                return std::unexpected(value.error());
            }
            values.emplace_back(std::move(*value));
        } else {
            auto value = args.string_list(arg.key);
            if (!value) {
                return std::unexpected(value.error());
            }
            values.emplace_back(std::move(*value));
        }
    }
    return CollectedArgs(std::move(values));
}

} // namespace orvane::shell
