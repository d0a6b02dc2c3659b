/*
 * Opens URLs with the desktop's default handler once a scope check supplied by the caller accepts
 * them, and shows local files in a file manager over D-Bus. open_url is synchronous and reports
 * failure as text. reveal_items reports through a callback. That callback runs before reveal_items
 * returns for an empty list or a missing bus, and otherwise from the event loop when the
 * FileManager1 call answers or fails, falling back to opening a folder.
 */
#include "framework/services/opener.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace orvane::framework::services {

Opener::Opener(ScopeCheck in_scope) : in_scope_(std::move(in_scope)) {}

std::expected<void, QString> Opener::open_url(const QString& url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    // A relative reference such as "docs/a.html" is refused, because the desktop handler is chosen
    // by the scheme.
    if (!parsed.isValid() || parsed.isRelative()) {
        return std::unexpected(QStringLiteral("invalid url: %1").arg(url));
    }
    // An empty ScopeCheck refuses everything, so an Opener built without a check opens nothing.
    if (!in_scope_ || !in_scope_(parsed)) {
        return std::unexpected(QStringLiteral("Not allowed to open url %1").arg(url));
    }
    if (!QDesktopServices::openUrl(parsed)) {
        return std::unexpected(QStringLiteral("no program could open %1").arg(url));
    }
    return {};
}

namespace {

// Opens the directory that contains path: "/home/u/a.txt" opens "/home/u", and a folder "/a/b"
// opens "/a". done may be empty, in which case the result is dropped.
void open_folder_of(const QString& path, const std::function<void(QString)>& done) {
    const QString folder = QFileInfo(path).absolutePath();
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (done) {
        done(opened ? QString() : QStringLiteral("no program could open %1").arg(folder));
    }
}

} // namespace

void Opener::reveal_items(const QStringList& paths, std::function<void(QString)> done) {
    if (paths.isEmpty()) {
        if (done) {
            done(QString());
        }
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus only the first path's folder is opened; the others are not shown.
        return open_folder_of(paths.constFirst(), done);
    }
    QStringList uris;
    for (const auto& path : paths) {
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // There is no parent because the function is static; the watcher is also the connection
    // context and deletes itself in its finished handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, first = paths.constFirst(), done = std::move(done)] {
                         watcher->deleteLater();
                         // Any failure, such as no FileManager1 service or a timeout, falls back
                         // to the first path's folder; first is copied because paths need not
                         // outlive the call.
                         if (watcher->isError()) {
                             open_folder_of(first, done);
                         } else if (done) {
                             done(QString());
                         }
                     });
}

} // namespace orvane::framework::services
