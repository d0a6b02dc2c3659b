/*
 * Keeps the launch arguments that are links of the program's scheme, and passes later links on
 * through a signal.
 */
#include "framework/services/deep_link.hpp"

#include "base/scheme_link.hpp"

namespace orvane::framework::services {

DeepLinkService::DeepLinkService(QString scheme, const QStringList& launch_args, QObject* parent)
    : QObject(parent), scheme_(std::move(scheme)) {
    // Each argument is tested on its own and kept in order; duplicates stay.
    for (const QString& arg : launch_args) {
        if (base::is_link_of(arg.toStdString(), scheme_.toStdString())) {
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

} // namespace orvane::framework::services
