#include "framework/page_origin.hpp"

#include <QString>
#include <QUrl>

namespace orvane::framework {

bool is_local_page_url(std::string_view url) {
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host(QUrl::FullyDecoded).toLower();
    const QString app_host = QString::fromUtf8(kAppHost.data(), static_cast<qsizetype>(kAppHost.size()));
    if (scheme == QLatin1String("http")) {
        return host == QLatin1String("localhost") || host == app_host;
    }
    if (scheme == QLatin1String("https")) {
        return host == app_host;
    }
    return scheme == QString::fromUtf8(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size()));
}

PageOrigin classify_page_origin(std::string_view url) {
    return PageOrigin{is_local_page_url(url) ? PageOrigin::Kind::Local : PageOrigin::Kind::Remote, std::string(url)};
}

} // namespace orvane::framework
