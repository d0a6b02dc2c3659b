/*
 * Turns encoded picture bytes into a Qt-free RGBA8 buffer through QImage.
 */
#include "framework/image.hpp"

#include <QImage>
#include <cstring>

namespace orvane::framework {

std::expected<Image, std::string> Image::decode(std::span<const std::uint8_t> bytes, std::uint32_t size) {
    QImage picture;
    if (!picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) {
        return std::unexpected("the image data cannot be decoded");
    }
    if (size > 0) {
        // Aspect ratio is ignored: a 64x32 picture asked for at size 32 becomes 32x32, which is
        // 4096 bytes.
        picture = picture.scaled(static_cast<int>(size), static_cast<int>(size), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    picture = picture.convertToFormat(QImage::Format_RGBA8888);
    Image image;
    image.width = static_cast<std::uint32_t>(picture.width());
    image.height = static_cast<std::uint32_t>(picture.height());
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Rows are copied one by one so any padding QImage keeps at the end of a scan line stays out
    // of the tightly packed buffer.
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4, picture.constScanLine(y),
                    static_cast<std::size_t>(image.width) * 4);
    }
    return image;
}

} // namespace orvane::framework
