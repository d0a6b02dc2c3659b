/*
 * Provides scheme lookups and the Url read-side accessors that serialize its parts. href joins
 * scheme, authority, path, query and fragment; origin and search_params derive views from the
 * stored parts.
 */
#include "url/url.hpp"

#include "url/form_urlencoded.hpp"

#include <array>
#include <utility>

namespace orvane::url {

namespace {

// The file scheme is special but has no default port, so -1 marks it and default_port returns
// nullopt for it.
constexpr std::array<std::pair<std::string_view, int>, 6> special_schemes{{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

} // namespace

bool is_special_scheme(std::string_view scheme) {
    for (const auto& [name, port] : special_schemes) {
        if (name == scheme) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& [name, port] : special_schemes) {
        if (name == scheme && port >= 0) {
            return static_cast<std::uint16_t>(port);
        }
    }
    return std::nullopt;
}

std::string Url::host_string() const {
    return host_ ? host_->serialize() : std::string{};
}

std::string Url::path() const {
    if (opaque_path_) {
        return *opaque_path_;
    }
    std::string out;
    for (const auto& segment : path_) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::href(bool exclude_fragment) const {
    std::string out;
    // The 64 covers host, port and path as a guess; reserve does not limit the result.
    out.reserve(scheme_.size() + username_.size() + password_.size() + 64 + (query_ ? query_->size() : 0) +
                (fragment_ ? fragment_->size() : 0));
    out += scheme_;
    out.push_back(':');
    if (host_) {
        out += "//";
        if (has_credentials()) {
            out += username_;
            if (!password_.empty()) {
                out.push_back(':');
                out += password_;
            }
            out.push_back('@');
        }
        out += host_->serialize();
        if (port_) {
            out.push_back(':');
            out += std::to_string(*port_);
        }
    } else if (!opaque_path_ && path_.size() > 1 && path_.front().empty()) {
        // Keeps a path such as "//x" from reading back as a host.
        out += "/.";
    }
    out += path();
    if (query_) {
        out.push_back('?');
        out += *query_;
    }
    if (!exclude_fragment && fragment_) {
        out.push_back('#');
        out += *fragment_;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> Url::search_params() const {
    return query_ ? form_urlencoded_parse(*query_) : std::vector<std::pair<std::string, std::string>>{};
}

void Url::set_search_params(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // An empty list removes the query, so no "?" is written.
    if (pairs.empty()) {
        query_.reset();
    } else {
        query_ = form_urlencoded_serialize(pairs);
    }
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        // A blob URL takes its origin from the URL in its path, only for http or https; anything
        // else is "null".
        auto inner = parse(path());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss") {
        std::string out(scheme_);
        out += "://";
        out += host_string();
        if (port_) {
            out.push_back(':');
            out += std::to_string(*port_);
        }
        return out;
    }
    return "null";
}

} // namespace orvane::url
