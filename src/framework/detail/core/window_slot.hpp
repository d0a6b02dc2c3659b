#pragma once

#include "framework/geometry.hpp"

#include <QPointer>
#include <expected>
#include <string>

namespace orvane::framework::detail {

class Runtime;
class WindowHost;

// What a Window handle points at; `host` turns null once the window is destroyed. The operations on a window live
// here, for the public handle, the window facility and the menus alike; each fails with a text once the window is
// gone. Positions and sizes are in the screen's own pixels.
struct WindowSlot {
    std::string label;
    QPointer<WindowHost> host;
    Runtime* runtime = nullptr;

    std::expected<void, std::string> show() const;
    std::expected<void, std::string> hide() const;
    std::expected<void, std::string> unminimize() const;
    std::expected<void, std::string> set_focus() const;
    std::expected<void, std::string> center() const;
    std::expected<void, std::string> close() const;
    std::expected<void, std::string> set_title(const std::string& title) const;
    std::expected<bool, std::string> is_visible() const;
    std::expected<bool, std::string> is_minimized() const;
    std::expected<bool, std::string> is_focused() const;
    std::expected<std::string, std::string> title() const;
    std::expected<PhysicalPosition, std::string> outer_position() const;
    std::expected<PhysicalPosition, std::string> inner_position() const;
    std::expected<PhysicalSize, std::string> outer_size() const;
    std::expected<PhysicalSize, std::string> inner_size() const;
    std::expected<double, std::string> scale_factor() const;
    std::expected<void, std::string> set_position(PhysicalPosition position) const;
    std::expected<void, std::string> set_size(PhysicalSize size) const;
    std::expected<void, std::string> eval(const std::string& script) const;
    std::expected<bool, std::string> has_committed_document() const;
    std::expected<void, std::string> load_url(const std::string& url) const;
    std::expected<std::string, std::string> url() const;
};

} // namespace orvane::framework::detail
