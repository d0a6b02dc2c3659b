/*
 * Scope rules for confined pages: which windows share a window group, which windows are confined,
 * and whether a command may act on the window its argument names. scope_refusal returns the
 * refusal text or nothing, checking the command's target first and the named window's group
 * second.
 */
#include "framework/detail/core/scope.hpp"

#include <algorithm>
#include <string_view>

namespace orvane::framework::detail {

namespace {

// Reads the window a command names: a string argument, or an object's string "label";
// {"window":{"label":"main"}} gives "main". Missing or other forms give nothing, so no refusal.
std::optional<std::string> named_label(const Json& args, const char* argument) {
    const auto found = args.find(argument);
    if (found == args.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    if (found->is_object()) {
        const auto label = found->find("label");
        if (label != found->end() && label->is_string()) {
            return label->get<std::string>();
        }
    }
    // Anything else is the handler's argument error.
    return std::nullopt;
}

} // namespace

// Equal labels always share a group; otherwise both must map to the same non-empty group, so two
// labels that both map to "" do not.
bool same_window_group(const AppContext& context, const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    if (!context.window_group) {
        return false;
    }
    const std::string group = context.window_group(a);
    return !group.empty() && group == context.window_group(b);
}

// An empty confined group name, or no group table, confines no window.
bool in_confined_group(const AppContext& context, const std::string& label) {
    return !context.confined_group.empty() && context.window_group &&
           context.window_group(label) == context.confined_group;
}

bool is_confined(const AppContext& context, const std::string& label, const PageOrigin& origin) {
    return origin.kind != PageOrigin::Kind::Local || in_confined_group(context, label);
}

std::optional<std::string> scope_refusal(const AppContext& context, const std::string& caller, const Command& command,
                                         const Json& args) {
    // Commands acting on every window are refused outright, before any argument is read.
    if (command.target.every_window) {
        return "Command " + command.key + " acts on every window and is not allowed to this page";
    }
    if (command.target.argument == nullptr) {
        return std::nullopt;
    }
    const auto label = named_label(args, command.target.argument);
    // A command that names no window, or names it in an unread form, passes here.
    if (label && !same_window_group(context, caller, *label)) {
        // The same text whether or not such a window exists.
        return std::string(command.target.what) + " `" + *label + "` is not in this page's window group";
    }
    return std::nullopt;
}

bool is_program_event(const AppContext& context, const std::string& event) {
    return std::ranges::find(context.program_events, event) != context.program_events.end();
}

} // namespace orvane::framework::detail
