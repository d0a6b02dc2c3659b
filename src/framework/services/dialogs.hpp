#pragma once

#include <QString>
#include <expected>
#include <functional>

class QWidget;

namespace orvane::framework::services {

enum class MessageKind { info, warning, error };

// "info" / "warning" / "error" (no case folding); an absent kind is info.
std::expected<MessageKind, QString> parse_message_kind(const QString& text);

// Shows a window-modal message box without blocking the caller; `closed` runs once it is dismissed.
void show_message(QWidget* parent, const QString& title, const QString& message, MessageKind kind,
                  std::function<void()> closed = {});

} // namespace orvane::framework::services
