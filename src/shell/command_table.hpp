#pragma once

#include "shell/command_args.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::shell {

struct ArgEntry {
    enum class Type { String, StringList };
    std::string_view key;
    Type type;
};

// The application's commands. Their names, the texts pages send, stand once, in the command table.
enum class AppCommand {
    BridgeStart,
    BridgeStop,
    BridgeStatus,
    AuthStoreGet,
    AuthStoreSet,
    AuthStoreClear,
    RevealMainWindow,
    RetryMainWindow,
    RelaunchApp,
    MainWindowReady,
    OpenDetachedWindow,
    OpenConsoleRoute,
    DispatchSpotlightGoal,
    ToggleSpotlightWindow,
    HideSpotlightWindow,
    ToggleMoxenFloatingWindow,
    OpenBridgeWindow,
    UpdateTrayStatus,
};

// One application command: its name and the JSON arguments it reads, in the order they are read.
struct CommandEntry {
    AppCommand id;
    std::string_view name;
    std::span<const ArgEntry> args;
};

// Exact, case-sensitive, whole-name match; nullptr for any other name.
const CommandEntry* find_command(std::string_view name);

// The argument values of a command, by their keys. A key the command does not read throws std::out_of_range.
class CollectedArgs {
public:
    using Value = std::variant<std::string, std::vector<std::string>>;

    explicit CollectedArgs(std::vector<std::pair<std::string_view, Value>> values) : values_(std::move(values)) {}
    const std::string& string(std::string_view key) const { return std::get<std::string>(at(key)); }
    const std::vector<std::string>& string_list(std::string_view key) const {
        return std::get<std::vector<std::string>>(at(key));
    }
    std::size_t size() const { return values_.size(); }

private:
    const Value& at(std::string_view key) const;

    std::vector<std::pair<std::string_view, Value>> values_;
};

// Reads every argument in order; the first one that cannot be read decides the error.
std::expected<CollectedArgs, std::string> collect_args(const CommandEntry& command, const CommandArgs& args);

} // namespace orvane::shell
