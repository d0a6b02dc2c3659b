#pragma once

#include "framework/app_context.hpp"
#include "framework/invoke.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace orvane::desktop {

// The guard's decision for a window label and the origin of the page that window shows: "spotlight", "splash" and
// "bridge" pass while their page is one of the program's own; everything else is refused.
std::expected<void, std::string> check_local_window(std::string_view label, const framework::PageOrigin& origin);

// The guard for the window that invoked a command, with the origin the framework found for the calling page when
// the call came in. A call without a window is refused as no admitted one.
std::expected<void, std::string> ensure_local_window(const framework::Invoke& call);

} // namespace orvane::desktop
