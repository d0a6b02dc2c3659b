#pragma once

#include <QPointer>
#include <string>

namespace orvane::framework::detail {

class Runtime;
class WindowHost;

// What a Window handle points at; `host` turns null once the window is destroyed.
struct WindowSlot {
    std::string label;
    QPointer<WindowHost> host;
    Runtime* runtime = nullptr;
};

} // namespace orvane::framework::detail
