#pragma once

#include <QString>
#include <QStringList>

namespace orvane::framework::detail {

// The script injected at document creation into every page: the web channel client, the runtime
// (window.__ORVANE__, window.__ORVANE_NATIVE__) and the scripts the services add (resource paths), each in a scope
// of its own.
QString page_script(const QStringList& extra_resources);

} // namespace orvane::framework::detail
