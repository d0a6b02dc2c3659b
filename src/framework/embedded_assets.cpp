/*
 * Finds an embedded file by a linear, exact, case-sensitive path comparison; the first match wins.
 */
#include "framework/embedded_assets.hpp"

namespace orvane::framework {

const Asset* EmbeddedAssets::find(std::string_view path) const {
    for (const Asset& asset : files) {
        if (asset.path == path) {
            return &asset;
        }
    }
    return nullptr;
}

} // namespace orvane::framework
