#include "framework/services/download_names.hpp"

#include <QFileInfo>

namespace orvane::framework::services {

namespace {

constexpr qsizetype kMaxNameLength = 200;

} // namespace

QString safe_download_name(const QString& suggested) {
    QString name = suggested;
    const auto last_separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(last_separator + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    name = name.trimmed();
    if (name.size() > kMaxNameLength) {
        name.truncate(kMaxNameLength);
        if (name.back().isHighSurrogate()) {
            name.chop(1);
        }
    }
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString unused_name_in(const QDir& folder, const QString& name) {
    if (!QFileInfo::exists(folder.filePath(name))) {
        return name;
    }
    const auto dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        if (!QFileInfo::exists(folder.filePath(candidate))) {
            return candidate;
        }
    }
}

} // namespace orvane::framework::services
