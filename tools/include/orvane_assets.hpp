#pragma once

#include "framework/embedded_assets.hpp"

namespace orvane::assets {

// The built front end (frontend/dist), compressed into the executable at build time.
const framework::EmbeddedAssets& embedded();

} // namespace orvane::assets
