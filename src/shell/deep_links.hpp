#pragma once

#include "url/url.hpp"

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// Query of a deep link, decoded as application/x-www-form-urlencoded; a repeated key keeps its last value.
using DeepLinkQuery = std::map<std::string, std::string, std::less<>>;

// The arguments that are links of the program's scheme (base::is_link_of: exactly "orvane://", letter case
// kept, untrimmed), in their order.
std::vector<std::string> filter_deep_link_args(const std::vector<std::string>& args);

DeepLinkQuery deep_link_query(const url::Url& link);

// Append form-urlencoded pairs ("+" for a space) to the URL's query.
url::Url append_thread_param(const url::Url& base, std::string_view thread_id);
url::Url append_new_chat_params(const url::Url& base, const DeepLinkQuery& query);

// The console route of a `tab` value (trimmed, ASCII lower-cased), or none.
std::optional<std::string_view> tab_route(std::string_view tab);

// After trimming: 1 to 128 ASCII letters, digits, "-" or "_".
bool is_valid_thread_id(std::string_view trimmed);

struct DeepLinkAction {
    enum class Kind {
        ShowMain,       // bring "main" forward and close the splash window
        ToggleFloating, // the body of toggle_moxen_floating_window; its result is dropped
        NavigateMain,   // assign `url` in the page of "main" if it exists
        EmitDeepLink,   // "orvane://deep-link" with `links`
    };
    Kind kind = Kind::ShowMain;
    std::string url;
    std::vector<std::string> links;

    bool operator==(const DeepLinkAction&) const = default;
};

// What the router does for the received link texts, in order. Empty input: nothing at all.
std::vector<DeepLinkAction> route_deep_links(const std::vector<std::string>& links);

// The links of a "deep-link://new-url" payload in the URL parser's serialization, or none when the payload
// is not an array of absolute URLs.
std::optional<std::vector<std::string>> read_new_url_payload(const nlohmann::json& payload);

inline constexpr std::string_view deep_link_event = "orvane://deep-link";

} // namespace orvane::shell
