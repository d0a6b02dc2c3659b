/*
 * Builds the updater's default configuration from build-time macros, and rewrites the endpoint's
 * target query value to this build's platform.
 */
#include "updater/updater.hpp"

namespace orvane::updater {

UpdaterConfig default_config() {
    return UpdaterConfig{
        .endpoint =
            endpoint_for_this_platform("https://" ORVANE_SERVICE_HOST "/api/releases/latest?target=windows-x86_64"),
        .pubkey = ORVANE_UPDATER_PUBKEY,
        .current_version = ORVANE_VERSION,
        .executable = {},
    };
}

// Example: "...latest?target=windows-x86_64" becomes "...latest?target=linux-x86_64". A URL with
// no query or no target parameter comes back unchanged, and only the first target is replaced.
std::string endpoint_for_this_platform(std::string_view configured) {
    constexpr std::string_view platform = "linux-x86_64";
    std::string url(configured);
    const auto query = url.find('?');
    if (query == std::string::npos)
        return url;
    const auto fragment = url.find('#', query);
    const auto query_end = fragment == std::string::npos ? url.size() : fragment;
    std::size_t pos = query + 1;
    while (pos < query_end) {
        auto amp = url.find('&', pos);
        // Clamping to the fragment keeps the fragment from ever being rewritten.
        if (amp == std::string::npos || amp > query_end)
            amp = query_end;
        if (std::string_view(url).substr(pos, amp - pos).starts_with("target=")) {
            // 7 is the length of "target=".
            const auto value = pos + 7;
            url.replace(value, amp - value, platform);
            break;
        }
        pos = amp + 1;
    }
    return url;
}

} // namespace orvane::updater
