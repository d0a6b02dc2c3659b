#include "framework/services/deep_link.hpp"

#include <QUrl>

namespace orvane::framework::services {

DeepLinkService::DeepLinkService(QString scheme, const QStringList& launch_args, QObject* parent)
    : QObject(parent), scheme_(std::move(scheme)) {
    for (const QString& arg : launch_args) {
        if (is_link_of(arg, scheme_)) {
            current_.append(arg);
        }
    }
}

QStringList DeepLinkService::current() const {
    return current_;
}

void DeepLinkService::announce(QStringList urls) {
    if (urls.isEmpty()) {
        return;
    }
    emit newUrls(std::move(urls));
}

bool DeepLinkService::is_link_of(const QString& text, const QString& scheme) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

} // namespace orvane::framework::services
