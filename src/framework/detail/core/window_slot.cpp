/*
 * Implements WindowSlot's window operations by forwarding each one to the WindowHost that the
 * slot's QPointer watches. Every operation goes through with_host, which first checks that the
 * host still exists, then runs a lambda on it and wraps the lambda's value, or no value, in
 * std::expected. Geometry readers turn Qt's logical units into physical pixels using the host's
 * device pixel ratio, and the setters turn physical pixels back into logical units. show and
 * set_focus let the runtime, when one is set, prepare activation before the window is raised.
 */
#include "framework/detail/core/window_slot.hpp"

#include "framework/detail/core/pixels.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWindow>
#include <type_traits>

namespace orvane::framework::detail {

namespace {

// A QPointer reads null once its object is destroyed, so a closed window is caught here. The
// failure text names the slot's label, for example "window `main` no longer exists".
std::expected<WindowHost*, std::string> alive(const WindowSlot& slot) {
    if (!slot.host) {
        return std::unexpected("window `" + slot.label + "` no longer exists");
    }
    return slot.host.data();
}

// std::expected::transform is missing from this standard library.
template <typename F> auto with_host(const WindowSlot& slot, F&& body) {
    using R = std::invoke_result_t<F, WindowHost*>;
    using Result = std::expected<R, std::string>;
    // The error text is passed on unchanged, and in that case the body never runs.
    auto host = alive(slot);
    if (!host) {
        return Result(std::unexpect, host.error());
    }
    // When the body returns void it runs only for its effect, and an empty success is returned.
    // Otherwise its value becomes the success value, so is_visible yields std::expected<bool,
    // std::string>.
    if constexpr (std::is_void_v<R>) {
        body(*host);
        return Result();
    } else {
        return Result(body(*host));
    }
}

// This is the factor between Qt's logical units and physical pixels. At a ratio of 2.0, a logical
// width of 400 corresponds to 800 physical pixels.
double ratio(const WindowHost* host) {
    return host->devicePixelRatioF();
}

} // namespace

// When runtime is null the activation step is skipped and the window is still shown. Raising after
// showing puts the window above its siblings.
std::expected<void, std::string> WindowSlot::show() const {
    return with_host(*this, [this](WindowHost* host) {
        if (runtime != nullptr) {
            runtime->prepare_activation(*host);
        }
        host->show();
        host->raise();
    });
}

std::expected<void, std::string> WindowSlot::hide() const {
    return with_host(*this, [](WindowHost* host) { host->hide(); });
}

// Only the minimized bit is cleared, so a maximized or full-screen state survives. A window that
// is not minimized is left untouched, and the call still succeeds.
std::expected<void, std::string> WindowSlot::unminimize() const {
    return with_host(*this, [](WindowHost* host) {
        if (host->isMinimized()) {
            host->setWindowState(host->windowState() & ~Qt::WindowMinimized);
        }
    });
}

// Unlike show, this never makes a hidden window visible; it only raises the window and asks for
// activation.
std::expected<void, std::string> WindowSlot::set_focus() const {
    return with_host(*this, [this](WindowHost* host) {
        if (runtime != nullptr) {
            runtime->prepare_activation(*host);
        }
        host->raise();
        host->activateWindow();
    });
}

// Falls back to the primary screen when the window has no screen. If neither exists, nothing moves
// and the call still succeeds. The available geometry leaves out areas the desktop reserves, and
// the frame, decorations included, is what gets centred.
std::expected<void, std::string> WindowSlot::center() const {
    return with_host(*this, [](WindowHost* host) {
        const QScreen* screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = host->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            host->move(frame.topLeft());
        }
    });
}

// Whether the host is destroyed after closing depends on the host. Once it is, every later call on
// this slot fails through alive.
std::expected<void, std::string> WindowSlot::close() const {
    return with_host(*this, [](WindowHost* host) { host->close(); });
}

// The title is captured by reference; this holds because the body runs before with_host returns.
std::expected<void, std::string> WindowSlot::set_title(const std::string& title) const {
    return with_host(*this, [&](WindowHost* host) { host->setWindowTitle(QString::fromStdString(title)); });
}

std::expected<bool, std::string> WindowSlot::is_visible() const {
    return with_host(*this, [](WindowHost* host) { return host->isVisible(); });
}

std::expected<bool, std::string> WindowSlot::is_minimized() const {
    return with_host(*this, [](WindowHost* host) { return host->isMinimized(); });
}

std::expected<bool, std::string> WindowSlot::is_focused() const {
    return with_host(*this, [](WindowHost* host) { return host->isActiveWindow(); });
}

std::expected<std::string, std::string> WindowSlot::title() const {
    return with_host(*this, [](WindowHost* host) { return host->windowTitle().toStdString(); });
}

// The frame geometry includes the window decorations, whereas inner_position below reads the
// client area's origin.
std::expected<PhysicalPosition, std::string> WindowSlot::outer_position() const {
    return with_host(*this, [](WindowHost* host) {
        const QPoint p = to_physical(host->frameGeometry().topLeft(), ratio(host));
        return PhysicalPosition{p.x(), p.y()};
    });
}

std::expected<PhysicalPosition, std::string> WindowSlot::inner_position() const {
    return with_host(*this, [](WindowHost* host) {
        const QPoint p = to_physical(host->geometry().topLeft(), ratio(host));
        return PhysicalPosition{p.x(), p.y()};
    });
}

// The size comes from the frame geometry, so it includes the decorations that inner_size leaves
// out.
std::expected<PhysicalSize, std::string> WindowSlot::outer_size() const {
    return with_host(*this, [](WindowHost* host) {
        const QSize s = to_physical(host->frameGeometry().size(), ratio(host));
        return PhysicalSize{static_cast<std::uint32_t>(s.width()), static_cast<std::uint32_t>(s.height())};
    });
}

std::expected<PhysicalSize, std::string> WindowSlot::inner_size() const {
    return with_host(*this, [](WindowHost* host) {
        const QSize s = to_physical(host->size(), ratio(host));
        return PhysicalSize{static_cast<std::uint32_t>(s.width()), static_cast<std::uint32_t>(s.height())};
    });
}

std::expected<double, std::string> WindowSlot::scale_factor() const {
    return with_host(*this, [](WindowHost* host) { return ratio(host); });
}

// Each axis is converted to logical units separately, using the same ratio.
std::expected<void, std::string> WindowSlot::set_position(PhysicalPosition position) const {
    return with_host(*this, [&](WindowHost* host) {
        // QWidget::move places the frame's top-left corner for top-level windows.
        host->move(to_logical(position.x, ratio(host)), to_logical(position.y, ratio(host)));
    });
}

// QWidget::resize sets the client area, so this is the counterpart of inner_size rather than
// outer_size.
std::expected<void, std::string> WindowSlot::set_size(PhysicalSize size) const {
    return with_host(*this, [&](WindowHost* host) {
        host->resize(to_logical(size.width, ratio(host)), to_logical(size.height, ratio(host)));
    });
}

// No callback is passed to runJavaScript, so success only means the script was handed to the page;
// the script's result and any errors are never seen.
std::expected<void, std::string> WindowSlot::eval(const std::string& script) const {
    return with_host(*this, [&](WindowHost* host) { host->page()->runJavaScript(QString::fromStdString(script)); });
}

std::expected<bool, std::string> WindowSlot::has_committed_document() const {
    return with_host(*this, [](WindowHost* host) { return host->has_committed_document(); });
}

// The URL is checked before the host, so a bad URL fails even when the window is gone. A relative
// URL such as `index.html` is refused.
std::expected<void, std::string> WindowSlot::load_url(const std::string& url) const {
    const QUrl target(QString::fromStdString(url));
    if (!target.isValid() || target.isRelative()) {
        return std::unexpected("invalid window URL `" + url + "`");
    }
    return with_host(*this, [&](WindowHost* host) { host->load(target); });
}

// toEncoded returns the percent-encoded form of the URL.
std::expected<std::string, std::string> WindowSlot::url() const {
    return with_host(*this, [](WindowHost* host) { return host->page()->url().toEncoded().toStdString(); });
}

} // namespace orvane::framework::detail
