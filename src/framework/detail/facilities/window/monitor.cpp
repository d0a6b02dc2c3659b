/*
 * Describes the screens to pages in physical pixels. Each monitor is given as its name, size,
 * position, work area and scale factor. Lookups are by window, by point, for the primary screen
 * and for the cursor, and one more gives the desktop's light or dark theme. Each screen's geometry
 * is scaled by that screen's own device pixel ratio. Commands that need a window use window_of,
 * which has already answered the page when it returns nothing.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/pixels.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace orvane::framework::detail {

namespace {

Json rect_json(const QRect& r) {
    return Json{{"position", {{"x", r.x()}, {"y", r.y()}}}, {"size", {{"width", r.width()}, {"height", r.height()}}}};
}

// A null screen becomes JSON null, which primary_monitor and current_monitor pass on unchanged.
Json monitor(const QScreen* screen) {
    if (screen == nullptr) {
        return Json();
    }
    const double scale = screen->devicePixelRatio();
    // The full geometry is converted once and split into size and position, so the two always
    // describe the same rectangle.
    const QRect area = to_physical(screen->geometry(), scale);
    const Json geometry = rect_json(area);
    return Json{{"name", screen->name().toStdString()},
                {"size", geometry["size"]},
                {"position", geometry["position"]},
                {"workArea", rect_json(to_physical(screen->availableGeometry(), scale))},
                {"scaleFactor", scale}};
}

std::shared_ptr<WindowSlot> window_of(const PageCall& call) {
    return call.window_arg("label", "window not found");
}

void monitor_from_point(const PageCall& call) {
    const auto x = number_arg(call.args, "x");
    const auto y = number_arg(call.args, "y");
    if (!x || !y) {
        return call.fail(!x ? x.error() : y.error());
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Each screen is scaled by its own ratio, so the point is compared in the same physical
        // space that `monitor` reports. Left and top edges count and right and bottom edges do
        // not: for a screen at x 0 with width 1920, x 1920 falls outside it and belongs to a
        // neighbour starting there.
        const QRectF area = QRectF(to_physical(screen->geometry(), screen->devicePixelRatio()));
        if (*x >= area.left() && *x < area.left() + area.width() && *y >= area.top() &&
            *y < area.top() + area.height()) {
            return call.ok(monitor(screen));
        }
    }
    // A point that no screen contains is answered with null.
    call.ok();
}

void answer_null_for_window(const PageCall& call) {
    // Only a window that exists is answered with null; for any other label, window_of has already
    // sent the failure.
    if (window_of(call)) {
        call.ok();
    }
}

} // namespace

CommandTable monitor_commands() {
    return rows(
        "window",
        {
            {"available_monitors",
             [](const PageCall& call) {
                 Json list = Json::array();
                 for (const QScreen* screen : QGuiApplication::screens()) {
                     list.push_back(monitor(screen));
                 }
                 call.ok(std::move(list));
             }},
            {"primary_monitor", [](const PageCall& call) { call.ok(monitor(QGuiApplication::primaryScreen())); }},
            {"current_monitor",
             [](const PageCall& call) {
                 if (const auto slot = window_of(call)) {
                     call.ok(monitor(slot->host->screen()));
                 }
             }},
            {"monitor_from_point", monitor_from_point},
            {"cursor_position",
             [](const PageCall& call) {
                 const QPoint at = QCursor::pos();
                 const QScreen* screen = QGuiApplication::screenAt(at);
                 // screenAt gives null for a position on no screen, and the position is then left
                 // at a ratio of 1.
                 const QPoint physical = to_physical(at, screen != nullptr ? screen->devicePixelRatio() : 1.0);
                 call.ok(Json{{"x", physical.x()}, {"y", physical.y()}});
             }},
            {"theme",
             [](const PageCall& call) {
                 if (window_of(call)) {
                     // The desktop's colour scheme as the application's palette carries it (a window's own
                     // palette may carry its background colour instead).
                     const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
                     // QColor lightness runs from 0 to 255, so a window background of lightness 40
                     // gives "dark" and one of 200 gives "light".
                     call.ok(window.lightness() < 128 ? "dark" : "light");
                 }
             }},
            // Names of a window's activity or scene on mobile systems; a desktop window has neither.
            {"activity_name", answer_null_for_window},
            {"scene_identifier", answer_null_for_window},
        },
        kLabelledWindow);
}

} // namespace orvane::framework::detail
