#pragma once

#include <QString>

class QWidget;

namespace orvane::framework::services {

// Hands the launcher's activation token to the windowing system before `window` is shown or focused, so desktops
// that prevent focus stealing still raise it: _NET_STARTUP_ID on X11 (its "_TIME<n>" part is the time of the user's
// launch, which the window manager weighs), the xdg-activation token on Wayland. Does nothing for an empty token.
void prepare_activation(QWidget& window, const QString& token);

} // namespace orvane::framework::services
