#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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

struct FileFilter {
    QString name;
    QStringList extensions; // without the dot; "*" for any
};

struct FileDialogOptions {
    QString title;
    // A folder to start in, or a file to start with (its folder is opened and its name filled in).
    QString default_path;
    QList<FileFilter> filters;
    bool save = false;
    bool directory = false;
    bool multiple = false;
};

// Shows a window-modal file dialog without blocking the caller; `done` runs once with the chosen absolute paths,
// none when the user cancels.
void show_file_dialog(QWidget* parent, const FileDialogOptions& options, std::function<void(QStringList)> done);

} // namespace orvane::framework::services
