#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace orvane::framework {

// An RGBA8 picture (tray and window icons), kept free of Qt types.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, row-major

    // Decodes PNG (or any format Qt reads) bytes; scales to size x size when size > 0.
    static std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes, std::uint32_t size = 0);
};

} // namespace orvane::framework
