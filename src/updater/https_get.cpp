/*
 * Performs one HTTPS GET with libcurl and streams the response body to the caller's callbacks.
 * Transfer carries the per-request state that on_data reaches through CURLOPT_WRITEDATA: the
 * callbacks, the size cap and the byte counts. The body reaches the callbacks only for status 200,
 * and on_start runs at most once. A size overrun, a timeout or a failure becomes a user-facing
 * message; otherwise the HTTP status is returned.
 */
#include "updater/https_get.hpp"

#include "base/ascii.hpp"
#include "net/system_proxy.hpp"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <memory>

namespace orvane::updater {
namespace {

// Holds references to https_get's arguments, so it must not outlive that call.
struct Transfer {
    CURL* curl;
    const HttpsGetOptions& options;
    const BodyStartFn& on_start;
    const BodyChunkFn& on_chunk;
    bool started = false;
    bool too_large = false;
    std::uint64_t received = 0;
    std::uint64_t announced = 0;

    void start_if_needed() {
        if (started)
            return;
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // An unknown length (-1) is stored as 0, which the announced-size check in on_data then
        // never trips on.
        announced = length >= 0 ? static_cast<std::uint64_t>(length) : 0;
        if (on_start)
            on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
    }
};

long status_of(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Bodies of any other status, such as an error page, are read and dropped without reaching the
    // callbacks.
    if (status_of(t.curl) != 200)
        return n;
    t.start_if_needed();
    t.received += n;
    // A max_body_bytes of 0 means no cap. Example: a cap of 1000 with Content-Length 5000 fails on
    // the first chunk, before on_chunk sees anything.
    if (t.options.max_body_bytes && t.announced > t.options.max_body_bytes)
        t.too_large = true;
    if (t.too_large)
        return CURL_WRITEFUNC_ERROR;
    // Without a length header the cap is checked against the bytes counted: chunks of 600 and 600
    // against 1000 fail on the second, after the first was already passed on.
    if (t.options.max_body_bytes && t.received > t.options.max_body_bytes) {
        t.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // A false from on_chunk aborts the transfer, which surfaces as CURLE_WRITE_ERROR.
    return t.on_chunk(std::string_view(data, n)) ? n : CURL_WRITEFUNC_ERROR;
}

} // namespace

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && base::ascii_istarts_with(url, scheme);
}

std::expected<long, std::string> https_get(const std::string& url, const HttpsGetOptions& options,
                                           const BodyStartFn& on_start, const BodyChunkFn& on_chunk) {
    // Global init runs once per process; a failure is remembered, and every later call returns the
    // start-up error.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(initialised ? curl_easy_init() : nullptr,
                                                             curl_easy_cleanup);
    if (!curl)
        return std::unexpected("The update could not be fetched: the network library failed to start.");

    Transfer transfer{curl.get(), options, on_start, on_chunk};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The desktop's proxy settings, as the bridge reads them; an empty proxy also stops libcurl's own reading of the
    // environment, so the two can never disagree. A redirect keeps the proxy chosen for the URL asked for.
    const std::string proxy = net::SystemProxy().for_url(url);
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    // Only HTTPS is allowed, also across at most five redirects, with TLS 1.2 or newer and full
    // certificate and host checks.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // The transfer aborts when less than 1 byte per second arrives for 60 seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    if (options.total_timeout_seconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

    const CURLcode rc = curl_easy_perform(c);
    // This is checked before rc, because a size abort also ends in a write error.
    if (transfer.too_large)
        return std::unexpected("The update server sent more data than expected.");
    if (rc == CURLE_OPERATION_TIMEDOUT && options.total_timeout_seconds > 0)
        return std::unexpected("The update server took too long to send the update.");
    if (rc == CURLE_WRITE_ERROR)
        return std::unexpected("The update could not be saved to disk.");
    if (rc != CURLE_OK) {
        const std::string detail = error[0] ? error : curl_easy_strerror(rc);
        return std::unexpected("Could not reach the update server (" + detail + ").");
    }
    const long status = status_of(c);
    // A 200 with an empty body never called on_data, so on_start still runs here, once.
    if (status == 200)
        transfer.start_if_needed();
    return status;
}

} // namespace orvane::updater
