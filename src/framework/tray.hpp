/*
 * Declares what describes a tray icon: its menu items, the kinds of icon event it reports, and
 * callbacks that receive menu choices and icon events together with the application handle. It
 * also declares the abstract Tray interface, whose setters report failure as an error string.
 */
#pragma once

#include "framework/image.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework {

class AppHandle;

struct MenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
    // Empty when the item has no accelerator.
    std::optional<std::string> accelerator;
};

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    enum class Button { Left, Right, Middle };
    enum class ButtonState { Up, Down };
    Kind kind = Kind::Click;
    Button button = Button::Left;
    ButtonState button_state = ButtonState::Up;
};

struct TrayConfig {
    std::string id;
    std::vector<MenuItem> menu;
    // Defaults to true.
    bool menu_on_left_click = true;
    std::optional<Image> icon;
    std::function<void(AppHandle&, const std::string& item_id)> on_menu_event;
    std::function<void(AppHandle&, const TrayIconEvent&)> on_icon_event;
};

class Tray {
public:
    virtual ~Tray() = default;
    // Returned by reference, so it stays valid only while the tray object lives.
    virtual const std::string& id() const = 0;
    virtual std::expected<void, std::string> set_tooltip(const std::optional<std::string>& tooltip) = 0;
    virtual std::expected<void, std::string> set_icon(const std::optional<Image>& icon) = 0;
    virtual std::expected<void, std::string> set_visible(bool visible) = 0;
};

} // namespace orvane::framework
