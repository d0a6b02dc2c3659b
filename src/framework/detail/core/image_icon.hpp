#pragma once

#include "framework/detail/core/resource_table.hpp"
#include "framework/image.hpp"

#include <QIcon>
#include <QImage>

namespace orvane::framework::detail {

// The program's own pictures as a QImage that owns a copy of the pixels.
QImage to_qimage(const Image& image);

// An icon drawn from `image` itself. It holds the picture's pixels, shared with every other holder of the same
// QImage rather than copied (a QPixmap made from RGBA data would be a second full-size copy), and draws only the
// small sizes a menu, a tray or a title bar asks for. A null image gives a null icon.
QIcon icon_from(QImage image);

// The pixels of `image` as a page's resource holds them; nothing for a null image.
void hold_pixels(const QImage& image, std::vector<HeldBlock>& blocks);

} // namespace orvane::framework::detail
