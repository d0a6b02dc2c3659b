#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::updater {

struct HttpsGetOptions {
    long total_timeout_seconds = 0;   // 0: no overall limit (a stalled transfer is still cut off)
    std::uint64_t max_body_bytes = 0; // 0: no limit
};

// Called once the response to stream is known, with its length when the server gives one.
using BodyStartFn = std::function<void(std::optional<std::uint64_t> content_length)>;
// Receives the body piece by piece; returning false aborts the transfer.
using BodyChunkFn = std::function<bool(std::string_view chunk)>;

// GET over https only (also for redirects), TLS 1.2 or newer, the system's trusted roots, the proxy of the system's
// settings for `url` (environment and desktop, through libproxy). The body is streamed only for status 200; the status
// is returned either way.
std::expected<long, std::string> https_get(const std::string& url, const HttpsGetOptions& options,
                                           const BodyStartFn& on_start, const BodyChunkFn& on_chunk);

bool is_https_url(std::string_view url);

} // namespace orvane::updater
