#pragma once

#include "url/host.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::url {

namespace detail {
class BasicParser;
}

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21), else nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

class Url {
public:
    std::string_view scheme() const { return scheme_; }
    std::string_view username() const { return username_; }
    std::string_view password() const { return password_; }
    const std::optional<Host>& host() const { return host_; }
    std::string host_string() const;
    // nullopt when the URL has no port or the scheme's default was written.
    std::optional<std::uint16_t> port() const { return port_; }
    std::string path() const;
    const std::vector<std::string>& path_segments() const { return path_; }
    std::optional<std::string> query() const { return query_; }
    std::optional<std::string> fragment() const { return fragment_; }
    bool has_opaque_path() const { return opaque_path_.has_value(); }
    bool is_special() const { return is_special_scheme(scheme_); }
    bool has_credentials() const { return !username_.empty() || !password_.empty(); }

    std::string href(bool exclude_fragment = false) const;
    // ASCII serialization of the origin; "null" for an opaque origin.
    std::string origin() const;

    // The query read as application/x-www-form-urlencoded pairs (empty when there is no query).
    std::vector<std::pair<std::string, std::string>> search_params() const;
    // Replaces the query with the pairs' application/x-www-form-urlencoded serialization, as URLSearchParams does on
    // every change; no pairs remove the query.
    void set_search_params(const std::vector<std::pair<std::string, std::string>>& pairs);

    bool operator==(const Url&) const = default;

private:
    friend class detail::BasicParser;

    void shorten_path();

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<Host> host_;
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;
    std::optional<std::string> opaque_path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// The basic URL parser. The error text is a short description such as "invalid port".
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

} // namespace orvane::url
