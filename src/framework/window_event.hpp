#pragma once

namespace orvane::framework {

struct WindowEvent {
    enum class Kind { CloseRequested, Destroyed, Focused, Blurred, Moved, Resized };
    Kind kind = Kind::CloseRequested;

    // Only meaningful for CloseRequested: keeps the window open.
    void prevent_close() { close_prevented_ = true; }
    bool close_prevented() const { return close_prevented_; }

private:
    bool close_prevented_ = false;
};

} // namespace orvane::framework
