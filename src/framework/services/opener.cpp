#include "framework/services/opener.hpp"

#include <QDesktopServices>

namespace orvane::framework::services {

Opener::Opener(ScopeCheck in_scope) : in_scope_(std::move(in_scope)) {}

std::expected<void, QString> Opener::open_url(const QString& url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) {
        return std::unexpected(QStringLiteral("invalid url: %1").arg(url));
    }
    if (!in_scope_ || !in_scope_(parsed)) {
        return std::unexpected(QStringLiteral("Not allowed to open url %1").arg(url));
    }
    if (!QDesktopServices::openUrl(parsed)) {
        return std::unexpected(QStringLiteral("no program could open %1").arg(url));
    }
    return {};
}

} // namespace orvane::framework::services
