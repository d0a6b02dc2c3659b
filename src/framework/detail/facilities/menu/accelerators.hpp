#pragma once

#include <QKeySequence>
#include <expected>
#include <optional>
#include <string>

namespace orvane::framework::detail::menu {

// The key sequence of an accelerator text such as "CmdOrCtrl+Shift+K" (none for no text); the modifier names of
// every desktop map to this one's.
std::expected<std::optional<QKeySequence>, std::string> accelerator_of(const std::optional<std::string>& text);

} // namespace orvane::framework::detail::menu
