/*
 * Converts between logical and screen pixels with lround, which rounds halves away from zero: 101
 * logical at scale 1.5 is 151.5, giving 152.
 */
#include "framework/detail/core/pixels.hpp"

#include <cmath>

namespace orvane::framework::detail {

int to_physical(double logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

QPoint to_physical(QPoint logical, double scale) {
    return QPoint(to_physical(logical.x(), scale), to_physical(logical.y(), scale));
}

QSize to_physical(QSize logical, double scale) {
    return QSize(to_physical(logical.width(), scale), to_physical(logical.height(), scale));
}

QRect to_physical(const QRect& logical, double scale) {
    // The corner and the size are rounded separately, so the right edge can be a pixel off from
    // rounding that edge on its own.
    return QRect(to_physical(logical.topLeft(), scale), to_physical(logical.size(), scale));
}

int to_logical(double physical, double scale) {
    return static_cast<int>(std::lround(physical / scale));
}

} // namespace orvane::framework::detail
