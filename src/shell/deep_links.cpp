/*
 * Reads links of the program's scheme and turns them into window actions. route_deep_links puts
 * ShowMain first and EmitDeepLink with every link last; between them decide looks at each link in
 * turn, where a voice link adds ToggleFloating and the scan goes on, and the first link with a
 * navigation target adds NavigateMain and ends the scan. decide tries keys in a fixed order:
 * voice=1, then thread, then new=1 or action=new, then tab. Thread and new-chat targets are built
 * on the start URL through append_pairs, tab targets from the fixed tabs table.
 */
#include "shell/deep_links.hpp"

#include "base/scheme_link.hpp"
#include "shell/hosts.hpp"
#include "shell/plugin_config.hpp"
#include "shell/text.hpp"
#include "url/form_urlencoded.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace orvane::shell {
namespace {

constexpr std::size_t max_thread_id = 128;
// Passed to utf8_prefix as the limit for a deep-link goal.
constexpr std::size_t max_goal_chars = 2000;

struct TabEntry {
    std::string_view tab;
    std::string_view route;
};

// Several tabs share a route: chat and workspace, crew and agents, inbox and reviews. Keys must
// stay lower case, because tab_route lowers the wanted value before its exact match.
constexpr std::array<TabEntry, 12> tabs{{
    {"home", "/orvane/home?app=desktop"},
    {"chat", "/orvane/workspace?app=desktop"},
    {"workspace", "/orvane/workspace?app=desktop"},
    {"mail", "/orvane/mail?app=desktop"},
    {"crew", "/orvane/agents?app=desktop"},
    {"agents", "/orvane/agents?app=desktop"},
    {"inbox", "/orvane/reviews?app=desktop"},
    {"reviews", "/orvane/reviews?app=desktop"},
    {"files", "/orvane/files?app=desktop"},
    {"runtime", "/orvane/runtime?app=desktop"},
    {"reports", "/orvane/reports?app=desktop"},
    {"terminal", "/orvane/terminal?app=desktop"},
}};

url::Url append_pairs(const url::Url& base, const std::vector<std::pair<std::string, std::string>>& pairs) {
    auto text = base.href(true);
    const auto query = base.query();
    bool first = !query.has_value() || query->empty();
    if (!query.has_value()) {
        text += '?';
    }
    for (const auto& [name, value] : pairs) {
        if (!first) {
            text += '&';
        }
        first = false;
        text += url::form_urlencoded_byte_serialize(name) + "=" + url::form_urlencoded_byte_serialize(value);
    }
    if (const auto fragment = base.fragment()) {
        text += "#" + *fragment;
    }
    // Form-encoded pairs only hold characters the query keeps as they are, so this parse cannot fail.
    auto parsed = url::parse(text);
    return parsed ? *std::move(parsed) : base;
}

// Changes only the bytes A to Z; every other byte, multi-byte UTF-8 included, is kept as it is.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

const std::string* find_value(const DeepLinkQuery& query, std::string_view key) {
    const auto found = query.find(key);
    return found == query.end() ? nullptr : &found->second;
}

// The navigation target of one link, or none when the router goes on to the next link.
struct LinkDecision {
    bool toggle_floating = false;
    std::optional<std::string> target;
};

LinkDecision decide(std::string_view text) {
    const auto parsed = url::parse(text);
    // Any link that fails to parse or whose scheme is not "orvane" decides nothing, and the router
    // moves on.
    if (!parsed || parsed->scheme() != "orvane") {
        return {};
    }
    const auto query = deep_link_query(*parsed);
    // A link without a query, or with an empty one, also decides nothing.
    if (query.empty()) {
        return {};
    }
    // voice=1 wins over every other key in the same link; any other voice value lets the later
    // keys decide.
    if (const auto* voice = find_value(query, "voice"); voice && *voice == "1") {
        return {true, std::nullopt};
    }
    if (const auto* thread = find_value(query, "thread")) {
        const auto id = trim_white_space(*thread);
        // An invalid thread id ends this link's decision; it does not fall through to the new-chat
        // or tab keys.
        if (!is_valid_thread_id(id)) {
            return {};
        }
        const auto start = url::parse(console_start_url());
        // If the start URL fails to parse the target stays empty, and the router goes on to the
        // next link.
        return {false, start ? append_thread_param(*start, id).href() : std::optional<std::string>{}};
    }
    const auto* fresh = find_value(query, "new");
    const auto* action = find_value(query, "action");
    if ((fresh && *fresh == "1") || (action && *action == "new")) {
        const auto start = url::parse(console_start_url());
        return {false, start ? append_new_chat_params(*start, query).href() : std::optional<std::string>{}};
    }
    if (const auto* tab = find_value(query, "tab")) {
        // An unknown tab value leaves no target, so the link is passed over.
        if (const auto route = tab_route(*tab)) {
            return {false, console_origin() + std::string(*route)};
        }
    }
    return {};
}

} // namespace

std::vector<std::string> filter_deep_link_args(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (const auto& arg : args) {
        if (base::is_link_of(arg, deep_link_scheme)) {
            kept.push_back(arg);
        }
    }
    return kept;
}

DeepLinkQuery deep_link_query(const url::Url& link) {
    DeepLinkQuery query;
    if (const auto text = link.query()) {
        for (auto& [name, value] : url::form_urlencoded_parse(*text)) {
            query.insert_or_assign(std::move(name), std::move(value));
        }
    }
    return query;
}

url::Url append_thread_param(const url::Url& base, std::string_view thread_id) {
    return append_pairs(base, {{"thread", std::string(thread_id)}});
}

url::Url append_new_chat_params(const url::Url& base, const DeepLinkQuery& query) {
    std::vector<std::pair<std::string, std::string>> pairs{{"new", "1"}};
    // A goal that is blank after trimming is left out, so the link opens a new chat with new=1
    // only.
    if (const auto* goal = find_value(query, "goal")) {
        const auto trimmed = trim_white_space(*goal);
        if (!trimmed.empty()) {
            pairs.emplace_back("goal", std::string(utf8_prefix(trimmed, max_goal_chars)));
        }
    }
    return append_pairs(base, pairs);
}

std::optional<std::string_view> tab_route(std::string_view tab) {
    // E.g. " Mail " becomes "mail" and gives "/orvane/mail?app=desktop".
    const auto wanted = ascii_lower(trim_white_space(tab));
    for (const auto& entry : tabs) {
        if (entry.tab == wanted) {
            return entry.route;
        }
    }
    return std::nullopt;
}

bool is_valid_thread_id(std::string_view trimmed) {
    // The limit counts bytes; since only ASCII passes the loop below, any multi-byte UTF-8
    // character is refused anyway.
    if (trimmed.empty() || trimmed.size() > max_thread_id) {
        return false;
    }
    for (const char c : trimmed) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::vector<DeepLinkAction> route_deep_links(const std::vector<std::string>& links) {
    using Kind = DeepLinkAction::Kind;
    std::vector<DeepLinkAction> actions;
    if (links.empty()) {
        return actions;
    }
    // ShowMain comes first even when no link decides anything.
    actions.push_back({Kind::ShowMain, {}, {}});
    for (const auto& link : links) {
        auto decision = decide(link);
        if (decision.toggle_floating) {
            actions.push_back({Kind::ToggleFloating, {}, {}});
            continue;
        }
        if (decision.target) {
            actions.push_back({Kind::NavigateMain, std::move(*decision.target), {}});
            // Links after the first target are not decided at all, so their voice toggles do not
            // run, though they are still emitted.
            break;
        }
    }
    // Every received link is emitted, including those that decided nothing or failed to parse.
    actions.push_back({Kind::EmitDeepLink, {}, links});
    return actions;
}

std::optional<std::vector<std::string>> read_new_url_payload(const nlohmann::json& payload) {
    if (!payload.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> links;
    for (const auto& element : payload) {
        // One non-string or unparsable element rejects the whole payload; an empty array gives an
        // empty list, for which route_deep_links produces no actions.
        if (!element.is_string()) {
            return std::nullopt;
        }
        const auto parsed = url::parse(element.get_ref<const std::string&>());
        if (!parsed) {
            return std::nullopt;
        }
        // Stores the parser's serialization, not the raw element text.
        links.push_back(parsed->href());
    }
    return links;
}

} // namespace orvane::shell
