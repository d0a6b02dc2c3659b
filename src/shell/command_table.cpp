/*
 * Maps the command names that pages send to AppCommand ids and to the JSON arguments each one
 * reads, then gathers those arguments into a CollectedArgs. A caller looks a name up with
 * find_command, passes the entry and the request's CommandArgs to collect_args, and the handler
 * reads each value back by key. The argument lists and the table are constexpr arrays with static
 * storage, so the spans in each CommandEntry and the key views stay valid for the whole run.
 */
#include "shell/command_table.hpp"

#include <array>
#include <stdexcept>

namespace orvane::shell {
namespace {

using Type = ArgEntry::Type;

// The order of keys here is the order collect_args reads them, so it decides which bad argument is
// reported when several are.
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

// An entry with {} has an empty span and yields an empty CollectedArgs. Names must stay distinct,
// because find_command returns the first match.
constexpr std::array<CommandEntry, 18> commands{{
    {AppCommand::BridgeStart, "bridge_start", bridge_start_args},
    {AppCommand::BridgeStop, "bridge_stop", {}},
    {AppCommand::BridgeStatus, "bridge_status", {}},
    {AppCommand::AuthStoreGet, "auth_store_get", {}},
    {AppCommand::AuthStoreSet, "auth_store_set", value_arg},
    {AppCommand::AuthStoreClear, "auth_store_clear", {}},
    {AppCommand::RevealMainWindow, "reveal_main_window", {}},
    {AppCommand::RetryMainWindow, "retry_main_window", {}},
    {AppCommand::RelaunchApp, "relaunch_app", {}},
    {AppCommand::MainWindowReady, "main_window_ready", {}},
    {AppCommand::OpenDetachedWindow, "open_detached_window", detached_args},
    {AppCommand::OpenConsoleRoute, "open_console_route", route_arg},
    {AppCommand::DispatchSpotlightGoal, "dispatch_spotlight_goal", goal_arg},
    {AppCommand::ToggleSpotlightWindow, "toggle_spotlight_window", {}},
    {AppCommand::HideSpotlightWindow, "hide_spotlight_window", {}},
    {AppCommand::ToggleMoxenFloatingWindow, "toggle_moxen_floating_window", {}},
    {AppCommand::OpenBridgeWindow, "open_bridge_window", {}},
    {AppCommand::UpdateTrayStatus, "update_tray_status", tooltip_arg},
}};

} // namespace

// Linear scan; e.g. "bridge_status" gives the third entry, while "Bridge_Status" or "
// bridge_status" gives nullptr.
const CommandEntry* find_command(std::string_view name) {
    for (const auto& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// values_ holds exactly the keys of one command, so any other key throws; the returned reference
// lives as long as this object.
const CollectedArgs::Value& CollectedArgs::at(std::string_view key) const {
    for (const auto& [name, value] : values_) {
        if (name == key) {
            return value;
        }
    }
    throw std::out_of_range("no argument `" + std::string(key) + "`");
}

std::expected<CollectedArgs, std::string> collect_args(const CommandEntry& command, const CommandArgs& args) {
    std::vector<std::pair<std::string_view, CollectedArgs::Value>> values;
    values.reserve(command.args.size());
    for (const auto& arg : command.args) {
        if (arg.type == Type::String) {
            auto value = args.string(arg.key);
            if (!value) {
                // The reader's message is passed out unchanged, and the values read so far are
                // dropped.
                return std::unexpected(value.error());
            }
            // arg.key views the static table, so keeping it as a string_view without a copy is
            // valid.
            values.emplace_back(arg.key, std::move(*value));
        } else {
            auto value = args.string_list(arg.key);
            if (!value) {
                return std::unexpected(value.error());
            }
            values.emplace_back(arg.key, std::move(*value));
        }
    }
    return CollectedArgs(std::move(values));
}

} // namespace orvane::shell
