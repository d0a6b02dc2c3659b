#pragma once

#include "framework/services/global_shortcuts.hpp"
#include "framework/shortcut.hpp"

#include <cstdint>
#include <expected>

namespace orvane::framework::detail {

Qt::KeyboardModifiers to_qt_modifiers(std::uint32_t modifiers);

// The shortcut service's form of a shortcut; fails when the code is unknown.
std::expected<services::Shortcut, QString> to_service_shortcut(const Shortcut& shortcut);

} // namespace orvane::framework::detail
