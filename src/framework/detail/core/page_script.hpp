#pragma once

#include <QString>

namespace orvane::framework::detail {

// The script injected at document creation into every page: the web channel client, the runtime
// (window.__ORVANE__, window.__ORVANE_NATIVE__) and, with the opener service, the link interceptor.
QString page_script(bool with_link_opener);

} // namespace orvane::framework::detail
