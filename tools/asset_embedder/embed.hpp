#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::tools {

struct EmbeddedFile {
    std::string path; // "/index.html"
    std::vector<std::uint8_t> brotli;
};

struct Bundle {
    std::vector<EmbeddedFile> files;
    std::vector<std::string> script_hashes;                                             // one per JavaScript file
    std::vector<std::pair<std::string, std::vector<std::string>>> inline_script_hashes; // per HTML page
};

// One Brotli stream, quality 11, 22-bit window.
std::vector<std::uint8_t> brotli_compress(std::string_view data);

// "'sha256-<base64>'" of the bytes.
std::string csp_hash(std::string_view data);

// Contents of <script> elements without a src attribute.
std::vector<std::string> inline_scripts(std::string_view html);

std::expected<Bundle, std::string> bundle_folder(const std::filesystem::path& root);

// The C++ source defining orvane::assets::embedded().
std::string render_source(const Bundle& bundle);

} // namespace orvane::tools
