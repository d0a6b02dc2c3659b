#pragma once

#include "framework/app_context.hpp"
#include "framework/embedded_assets.hpp"

namespace orvane::config {

// The whole configuration compiled into the program, with the embedded assets moved in.
// Throws only when a compiled-in value is broken (a build mistake), which ends start-up.
framework::AppContext build_app_context(framework::EmbeddedAssets assets);

} // namespace orvane::config
