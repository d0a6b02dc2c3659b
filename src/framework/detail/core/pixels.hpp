#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvane::framework::detail {

// Qt lays windows out in device-independent pixels; pages and the program count the screen's own pixels, `scale`
// (the screen's device pixel ratio) of them to each of Qt's. Both ways round to the nearest pixel.
int to_physical(double logical, double scale);
QPoint to_physical(QPoint logical, double scale);
QSize to_physical(QSize logical, double scale);
QRect to_physical(const QRect& logical, double scale);
int to_logical(double physical, double scale);

} // namespace orvane::framework::detail
