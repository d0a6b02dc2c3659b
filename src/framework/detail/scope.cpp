#include "framework/detail/scope.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvane::framework::detail {

namespace {

struct Target {
    std::string_view prefix; // a service ("plugin:window|") or one key
    const char* argument;
    const char* what;
};

// Where a call names the window or web view it acts on; absent or null means the caller's own.
constexpr std::array<Target, 5> kTargets{{
    {"plugin:window|", "label", "window"},
    {"plugin:webview|", "label", "webview"},
    {"plugin:menu|popup", "window", "window"},
    {"plugin:menu|set_as_window_menu", "window", "window"},
    {"plugin:event|emit_to", "target", "window"},
}};

// Calls that act on every window at once, the program's own included.
constexpr std::array<std::string_view, 1> kEveryWindow{"plugin:menu|set_as_app_menu"};

bool applies(const Target& target, const std::string& key) {
    return target.prefix.ends_with('|') ? key.starts_with(target.prefix) : key == target.prefix;
}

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

std::optional<std::string> scope_refusal(const AppContext& context, const std::string& caller, const std::string& key,
                                         const Json& args) {
    if (std::ranges::find(kEveryWindow, key) != kEveryWindow.end()) {
        return "Command " + key + " acts on every window and is not allowed to this page";
    }
    for (const auto& target : kTargets) {
        if (!applies(target, key)) {
            continue;
        }
        const auto label = named_label(args, target.argument);
        if (label && !same_window_group(context, caller, *label)) {
            // The same text whether or not such a window exists.
            return std::string(target.what) + " `" + *label + "` is not in this page's window group";
        }
    }
    return std::nullopt;
}

bool is_program_event(const AppContext& context, const std::string& event) {
    return std::ranges::find(context.program_events, event) != context.program_events.end();
}

} // namespace orvane::framework::detail
