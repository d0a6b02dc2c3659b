/*
 * Maps a file path to a media type by its extension, looked up case-insensitively in a fixed
 * table. Anything unknown, or a name without an extension, falls back to application/octet-stream.
 */
#include "framework/media_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace orvane::framework {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    // A module script runs only when served with a JavaScript media type.
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"webp", "image/webp"},
    {"txt", "text/plain"},
}};

} // namespace

std::string_view media_type_for(std::string_view path) {
    // Only the last path segment is searched for a dot, so "/v1.2/app" has no extension.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    // Lower-cased so "/Logo.PNG" finds "png"; for "a.tar.gz" only "gz" is looked up, and it is not
    // in the table.
    std::string ext(name.substr(dot + 1));
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypes) {
        if (known == ext) {
            return type;
        }
    }
    return "application/octet-stream";
}

} // namespace orvane::framework
