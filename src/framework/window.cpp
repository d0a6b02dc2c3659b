/*
 * Implements the window handle by forwarding every call to the shared WindowSlot and returning its
 * result or error text unchanged. The handle holds shared ownership of the slot, so the slot
 * outlives any Window that refers to it, and the slot decides what each call does once the window
 * is gone. No method checks slot_, so a handle built from a null pointer must not be used.
 */
#include "framework/window.hpp"

#include "framework/detail/core/window_slot.hpp"

namespace orvane::framework {

// The operations live with the slot in the core, which the window facility uses as well.

Window::Window(std::shared_ptr<detail::WindowSlot> slot) : slot_(std::move(slot)) {}
Window::~Window() = default;

// Not wrapped in expected: the slot stays alive with the handle, so the label can still be read
// after the window itself has closed.
const std::string& Window::label() const {
    return slot_->label;
}

// Like every operation below, this adds nothing to the slot's result, so error texts come straight
// from the slot.
std::expected<void, std::string> Window::show() {
    return slot_->show();
}

std::expected<void, std::string> Window::hide() {
    return slot_->hide();
}

std::expected<void, std::string> Window::unminimize() {
    return slot_->unminimize();
}

std::expected<void, std::string> Window::set_focus() {
    return slot_->set_focus();
}

std::expected<void, std::string> Window::center() {
    return slot_->center();
}

// Goes through the slot like the other calls, so the handle itself stays valid after closing and
// later calls get the slot's answer.
std::expected<void, std::string> Window::close() {
    return slot_->close();
}

std::expected<void, std::string> Window::set_title(const std::string& title) {
    return slot_->set_title(title);
}

std::expected<bool, std::string> Window::is_visible() const {
    return slot_->is_visible();
}

std::expected<bool, std::string> Window::is_minimized() const {
    return slot_->is_minimized();
}

std::expected<bool, std::string> Window::is_focused() const {
    return slot_->is_focused();
}

std::expected<std::string, std::string> Window::title() const {
    return slot_->title();
}

std::expected<PhysicalPosition, std::string> Window::outer_position() const {
    return slot_->outer_position();
}

std::expected<PhysicalPosition, std::string> Window::inner_position() const {
    return slot_->inner_position();
}

std::expected<PhysicalSize, std::string> Window::outer_size() const {
    return slot_->outer_size();
}

std::expected<PhysicalSize, std::string> Window::inner_size() const {
    return slot_->inner_size();
}

std::expected<double, std::string> Window::scale_factor() const {
    return slot_->scale_factor();
}

// Positions and sizes pass through in physical units as given, with no conversion from logical
// units here.
std::expected<void, std::string> Window::set_position(PhysicalPosition position) {
    return slot_->set_position(position);
}

std::expected<void, std::string> Window::set_size(PhysicalSize size) {
    return slot_->set_size(size);
}

// Whatever the slot returns is passed on, so success here does not carry the script's result.
std::expected<void, std::string> Window::eval(const std::string& script) {
    return slot_->eval(script);
}

// Callers can check this before a script navigation, since the initial empty document ignores one
// made without a user gesture.
std::expected<bool, std::string> Window::has_committed_document() const {
    return slot_->has_committed_document();
}

std::expected<void, std::string> Window::load_url(const std::string& url) {
    return slot_->load_url(url);
}

std::expected<std::string, std::string> Window::url() const {
    return slot_->url();
}

} // namespace orvane::framework
