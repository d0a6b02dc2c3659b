/*
 * Decides whether a page URL is one of the program's own. The app scheme on the app host always
 * counts. http on localhost or on the app host counts only when dev-server origins do, which
 * ORVANE_DEV_SERVER_ORIGINS fixes at build time.
 */
#include "framework/page_origin.hpp"

#include <QString>

namespace orvane::framework {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

bool counts_dev_server_pages() {
    return ORVANE_DEV_SERVER_ORIGINS != 0;
}

bool is_local_page_url(std::string_view url) {
    return is_local_page_url(url, counts_dev_server_pages());
}

bool is_local_page_url(std::string_view url, bool with_dev_server) {
    // Strict parsing: invalid or relative text is treated as remote.
    const QUrl parsed(text(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host(QUrl::FullyDecoded).toLower();
    if (scheme == QLatin1String("http")) {
        return with_dev_server && (host == QLatin1String("localhost") || host == text(kAppHost));
    }
    return scheme == text(kAppScheme) && host == text(kAppHost);
}

PageOrigin classify_page_origin(std::string_view url) {
    return PageOrigin{is_local_page_url(url) ? PageOrigin::Kind::Local : PageOrigin::Kind::Remote, std::string(url)};
}

bool is_web_page_url(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace orvane::framework
