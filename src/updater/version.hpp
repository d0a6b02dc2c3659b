#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::updater {

// A semantic version (semver.org 2.0.0). Build metadata is kept but plays no part in ordering.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::string build;

    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

std::expected<Version, std::string> parse_version(std::string_view text);

} // namespace orvane::updater
