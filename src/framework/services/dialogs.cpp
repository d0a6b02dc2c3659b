/*
 * Opens message boxes and file dialogs that delete themselves on close and report their outcome
 * through callbacks rather than return values. Also turns a message kind's text into its enum
 * value.
 */
#include "framework/services/dialogs.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace orvane::framework::services {

std::expected<MessageKind, QString> parse_message_kind(const QString& text) {
    // Matching is exact, so "Info" or "WARNING" fall through to the error below.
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
    // The box lives on the heap because open() returns at once; WA_DeleteOnClose frees it once it
    // is dismissed.
    auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText); // page-supplied text must not turn into markup
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the connection's context, so the lambda, and the callback it owns, go away with
    // the box.
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
        if (closed) {
            closed();
        }
    });
    box->open();
}

void show_file_dialog(QWidget* parent, const FileDialogOptions& options, std::function<void(QStringList)> done) {
    auto* dialog = new QFileDialog(parent, options.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Save wins over directory and multiple: with both save and directory set, the dialog still
    // asks for a file name to write.
    dialog->setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (options.save) {
        dialog->setFileMode(QFileDialog::AnyFile);
    } else if (options.directory) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!options.default_path.isEmpty()) {
        // A path that is not an existing folder, a missing path included, is treated as a file:
        // its folder is opened and its name filled in.
        const QFileInfo start(options.default_path);
        if (start.isDir()) {
            dialog->setDirectory(start.absoluteFilePath());
        } else {
            dialog->setDirectory(start.absolutePath());
            dialog->selectFile(start.fileName());
        }
    }
    QStringList filters;
    for (const auto& filter : options.filters) {
        QStringList globs;
        for (const auto& extension : filter.extensions) {
            // Each filter becomes one Qt name filter. For example, name "Images" with extensions
            // png and jpg gives "Images (*.png *.jpg)"; "*" stays a bare "*".
            globs << (extension == QLatin1String("*") ? extension : QStringLiteral("*.") + extension);
        }
        filters << QStringLiteral("%1 (%2)").arg(filter.name, globs.join(QLatin1Char(' ')));
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        if (done) {
            // A cancel, or any result other than Accepted, hands `done` an empty list.
            done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        }
    });
    dialog->open();
}

} // namespace orvane::framework::services
