#pragma once

#include "shell/command_args.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::shell {

struct ArgEntry {
    enum class Type { String, StringList };
    std::string_view key;
    Type type;
};

// One application command: its name and the JSON arguments it reads, in the order they are read.
struct CommandEntry {
    std::string_view name;
    std::span<const ArgEntry> args;
};

// Exact, case-sensitive, whole-name match; nullptr for any other name.
const CommandEntry* find_command(std::string_view name);

// The argument values in the order of the command's argument entries.
class CollectedArgs {
public:
    using Value = std::variant<std::string, std::vector<std::string>>;

    explicit CollectedArgs(std::vector<Value> values) : values_(std::move(values)) {}
    const std::string& string(std::size_t index) const { return std::get<std::string>(values_.at(index)); }
    const std::vector<std::string>& string_list(std::size_t index) const {
        return std::get<std::vector<std::string>>(values_.at(index));
    }
    std::size_t size() const { return values_.size(); }

private:
    std::vector<Value> values_;
};

// Reads every argument in order; the first one that cannot be read decides the error.
std::expected<CollectedArgs, std::string> collect_args(const CommandEntry& command, const CommandArgs& args);

} // namespace orvane::shell
