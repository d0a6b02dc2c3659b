#pragma once

#include <QString>
#include <QUrl>

namespace orvane::framework::detail {

// The address the stopped page is shown under: the program's own origin, on a path no asset has.
QUrl stopped_page_address();

// The page a window shows once its renderer ended too often: it says so, and its one button is a plain link to
// `retry`. It has no script and needs none, so it gives no page a power it did not have.
QString stopped_page_html(const QUrl& retry);

} // namespace orvane::framework::detail
