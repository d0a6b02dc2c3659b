#include "framework/services/dialogs.hpp"

#include <QMessageBox>

namespace orvane::framework::services {

std::expected<MessageKind, QString> parse_message_kind(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("info")) {
        return MessageKind::info;
    }
    if (text == QLatin1String("warning")) {
        return MessageKind::warning;
    }
    if (text == QLatin1String("error")) {
        return MessageKind::error;
    }
    return std::unexpected(QStringLiteral("unknown message kind \"%1\"").arg(text));
}

void show_message(QWidget* parent, const QString& title, const QString& message, MessageKind kind,
                  std::function<void()> closed) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::warning) {
        icon = QMessageBox::Warning;
    } else if (kind == MessageKind::error) {
        icon = QMessageBox::Critical;
    }
    auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText); // page-supplied text must not turn into markup
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
        if (closed) {
            closed();
        }
    });
    box->open();
}

} // namespace orvane::framework::services
