#pragma once

#include <QString>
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

private:
    ScopeCheck in_scope_;
};

} // namespace orvane::framework::services
