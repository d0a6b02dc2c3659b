#pragma once

#include "framework/geometry.hpp"

#include <expected>
#include <memory>
#include <string>

namespace orvane::framework {

namespace detail {
struct WindowSlot;
}

// A handle to a window and its web view. It stays safe to hold after the window is gone:
// every operation then fails with an error text.
class Window {
public:
    explicit Window(std::shared_ptr<detail::WindowSlot> slot);
    ~Window();

    const std::string& label() const;

    std::expected<void, std::string> show();
    std::expected<void, std::string> hide();
    std::expected<void, std::string> unminimize();
    std::expected<void, std::string> set_focus();
    std::expected<void, std::string> center();
    std::expected<void, std::string> close();
    std::expected<void, std::string> set_title(const std::string& title);
    std::expected<bool, std::string> is_visible() const;
    std::expected<bool, std::string> is_minimized() const;
    std::expected<bool, std::string> is_focused() const;
    std::expected<std::string, std::string> title() const;
    std::expected<PhysicalPosition, std::string> outer_position() const;
    std::expected<PhysicalPosition, std::string> inner_position() const;
    std::expected<PhysicalSize, std::string> outer_size() const;
    std::expected<PhysicalSize, std::string> inner_size() const;
    std::expected<double, std::string> scale_factor() const;
    std::expected<void, std::string> set_position(PhysicalPosition position);
    // Sets the inner (client-area) size.
    std::expected<void, std::string> set_size(PhysicalSize size);
    // Runs a script in the page's main world; the result is not waited for.
    std::expected<void, std::string> eval(const std::string& script);
    // false until the web view's first navigation has committed a document (its page or an error page). Until
    // then it shows its initial empty document, in which a script navigation without a user gesture starts
    // nothing.
    std::expected<bool, std::string> has_committed_document() const;
    // Loads an address from the native side, replacing a load still pending.
    std::expected<void, std::string> load_url(const std::string& url);
    // The address of the document the web view currently shows.
    std::expected<std::string, std::string> url() const;

private:
    std::shared_ptr<detail::WindowSlot> slot_;
};

} // namespace orvane::framework
