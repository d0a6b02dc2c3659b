#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::framework {

// One file of the front end, stored as a complete Brotli stream.
struct Asset {
    std::string_view path; // absolute, e.g. "/index.html"
    std::span<const std::uint8_t> brotli;
};

struct EmbeddedAssets {
    std::span<const Asset> files;
    // CSP hash sources ("'sha256-<base64>'") added to the policy of every served page.
    std::vector<std::string> global_script_hashes;
    // Per page path: hash sources of that page's inline scripts.
    std::vector<std::pair<std::string, std::vector<std::string>>> inline_script_hashes;

    // Whole, exact path match; nullptr when absent.
    const Asset* find(std::string_view path) const;
};

} // namespace orvane::framework
