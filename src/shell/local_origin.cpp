#include "shell/local_origin.hpp"

namespace orvane::shell {
namespace {

constexpr std::string_view windows_refusal = "Command is restricted to local desktop windows";
constexpr std::string_view origin_refusal = "Command is restricted to local desktop origin";

bool host_is(const url::Url& page, std::string_view name) {
    return page.host().has_value() && page.host()->is_domain() && page.host_string() == name;
}

} // namespace

bool is_local_page_origin(const url::Url& page) {
    if (page.scheme() == "http") {
        return host_is(page, "localhost") || host_is(page, app_host);
    }
    if (page.scheme() == "https") {
        return host_is(page, app_host);
    }
    return page.scheme() == app_scheme;
}

bool is_admitted_window_label(std::string_view label) {
    return label == "spotlight" || label == "splash" || label == "bridge";
}

std::expected<void, std::string> check_local_window(std::string_view label,
                                                    const std::expected<std::string, std::string>& current_url) {
    if (!is_admitted_window_label(label)) {
        return std::unexpected(std::string(windows_refusal));
    }
    if (!current_url) {
        return std::unexpected(std::string(origin_refusal));
    }
    const auto parsed = url::parse(*current_url);
    if (!parsed || !is_local_page_origin(*parsed)) {
        return std::unexpected(std::string(origin_refusal));
    }
    return {};
}

} // namespace orvane::shell
