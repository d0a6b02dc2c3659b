#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace orvane::framework {

// Decompresses one complete Brotli stream; trailing bytes or a truncated stream are errors.
std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> stream);

} // namespace orvane::framework
