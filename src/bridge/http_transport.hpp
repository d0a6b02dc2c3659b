#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::bridge {

struct HttpRequest {
    std::string method;
    // Normalised (WHATWG) form; also the text that transport errors name.
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

// How much of a response body to keep in memory.
struct BodyPolicy {
    // Read the body only for a 2xx status; otherwise the response ends at its headers.
    bool only_for_success = false;
    // Bytes kept; the rest is still read (so a failing read is still noticed) but dropped.
    std::size_t keep_bytes = SIZE_MAX;
    // When more than keep_bytes arrive, report the body as unreadable instead of cut short.
    bool overflow_is_failure = false;
    // Called once with the final status, as soon as the headers are in and before the body is read.
    std::function<void(std::uint16_t)> on_status;
};

struct HttpResponse {
    std::uint16_t status = 0;
    // nullopt when the body could not be read to its end (or was not read by policy).
    std::optional<std::string> body;
};

struct HttpFailure {
    std::string text;
};

struct HttpAborted {};

using HttpOutcome = std::variant<HttpResponse, HttpFailure, HttpAborted>;

// The daemon's HTTP client. One instance serves one daemon for its whole life, one request at a time.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Returns HttpAborted as soon as stop is requested; the request in flight is then dropped.
    virtual HttpOutcome send(const HttpRequest& request, const BodyPolicy& policy, std::stop_token stop) = 0;
};

inline constexpr std::string_view builder_error_text = "builder error";
std::string sending_error_text(std::string_view url);

bool is_http_token(std::string_view text);
// A header value may hold any byte but the control characters; tab is allowed, DEL is not.
bool is_valid_header_value(std::string_view value);

} // namespace orvane::bridge
