#pragma once

#include <QDir>
#include <QString>

namespace orvane::framework::services {

// A plain file name from whatever name a server or page suggests: no folder parts (either slash), no control
// characters, no leading dots (".", "..", hidden files), at most 200 characters; "download" when nothing is left.
QString safe_download_name(const QString& suggested);

// `name` in `folder`, or "base (n).ext" with the lowest n for which nothing exists there yet.
QString unused_name_in(const QDir& folder, const QString& name);

} // namespace orvane::framework::services
