#pragma once

#include "bridge/event_sink.hpp"
#include "framework/app_handle.hpp"

namespace orvane::desktop {

// The bridge's event sink for this process: "bridge://status" to every listener in every window.
// It lives until the process ends, as the daemon that holds it may.
bridge::EventSink& bridge_event_sink(const framework::AppHandle& app);

} // namespace orvane::desktop
