#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::updater {

// What the release endpoint answers (a JSON object; see README.md).
struct Manifest {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;
};

std::expected<Manifest, std::string> parse_manifest(std::string_view json);

} // namespace orvane::updater
