#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <expected>
#include <functional>

namespace orvane::framework::services {

// Opens links with the desktop's default handler, only those the scope check lets through.
class Opener final {
public:
    using ScopeCheck = std::function<bool(const QUrl&)>;

    explicit Opener(ScopeCheck in_scope);

    // Fails with a text when the URL does not parse as an absolute URL, lies outside the scope, or the
    // desktop has no handler for it.
    std::expected<void, QString> open_url(const QString& url) const;

    // Shows existing files or folders (absolute paths) selected in the desktop's file manager
    // (org.freedesktop.FileManager1); without one, opens the folder of the first. `done` gets why nothing could be
    // shown, or an empty text.
    static void reveal_items(const QStringList& paths, std::function<void(QString)> done);

private:
    ScopeCheck in_scope_;
};

} // namespace orvane::framework::services
