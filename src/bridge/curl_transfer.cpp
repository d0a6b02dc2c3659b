/*
 * Sets up one libcurl easy handle for a request and gathers its reply into a Transfer.
 * configure_transfer points both callbacks at the same Transfer, so on_header and on_body share
 * its status, flags and body while the transfer runs. The Transfer, the header list and the
 * request's body must all outlive the transfer. on_header settles the final status and may end the
 * transfer early; on_body keeps at most keep_bytes of the body and only marks the rest as
 * overflow.
 */
#include "bridge/curl_transfer.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <new>

namespace orvane::bridge {
namespace {

bool has_header(const HttpRequest& request, std::string_view name) {
    return std::ranges::any_of(request.headers,
                               [&](const auto& header) { return base::ascii_iequals(header.first, name); });
}

// libcurl calls this for each header line of every response, interim ones included; returning
// anything but the line's length makes it stop the transfer with a write error.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // A new status line starts a new response, so the previous one's completion no longer counts.
    if (line.starts_with("HTTP/")) {
        transfer.headers_done = false;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        // Codes under 200 are interim, so the status is taken, and on_status called, once per
        // final response.
        if (code >= 200 && !transfer.headers_done) {
            transfer.headers_done = true;
            transfer.status = static_cast<std::uint16_t>(code);
            if (transfer.policy.on_status) {
                try {
                    transfer.policy.on_status(transfer.status);
                } catch (...) {
                    transfer.failure = std::current_exception();
                    return 0;
                }
            }
            if (transfer.policy.only_for_success && (code < 200 || code > 299)) {
                // Ends the transfer here: this reply's body is never read.
                transfer.body_skipped = true;
                return 0;
            }
        }
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (transfer.body.empty()) {
        // A body of known length is kept in one piece: growing it by doubling would copy it and hold it twice.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0) {
            transfer.body.reserve(std::min(transfer.policy.keep_bytes, static_cast<std::size_t>(announced)));
        }
    }
    // Room never drops below zero: with keep_bytes 1000, 900 bytes kept and a 300-byte piece, room
    // is 100, so 100 bytes are appended and overflow is set.
    const std::size_t room = transfer.policy.keep_bytes - std::min(transfer.policy.keep_bytes, transfer.body.size());
    transfer.body.append(data, std::min(room, length));
    if (length > room) {
        transfer.overflow = true;
    }
    // Returning the full length lets libcurl read on to the end of the body instead of failing the
    // transfer.
    return length;
}

std::string without_fragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

} // namespace

void CurlHeaderList::append(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list intact, so list_ changes
    // only on success and the destructor still frees what was built.
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (next == nullptr) {
        throw std::bad_alloc();
    }
    list_ = next;
}

void configure_transfer(Transfer& transfer, const HttpRequest& request, CurlHeaderList& headers,
                        std::chrono::milliseconds timeout, const std::string& proxy) {
    CURL* easy = transfer.easy;
    const std::string url = without_fragment(request.url);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

    for (const auto& [name, value] : request.headers) {
        // "Name:" would tell libcurl to drop the header; "Name;" sends it with an empty value.
        headers.append(value.empty() ? name + ";" : name + ": " + value);
    }
    // An empty "Expect:" stops libcurl adding Expect: 100-continue and waiting for its interim
    // reply before sending a body.
    if (!has_header(request, "Expect")) {
        headers.append("Expect:");
    }
    // Otherwise libcurl would label a body set through POSTFIELDS as form-encoded.
    if (request.body && !has_header(request, "Content-Type")) {
        headers.append("Content-Type:");
    }
    // libcurl keeps only the pointer, so the header list must live until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

    if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.body) {
        // The size is set first so the body is sent by its length, zero bytes included. The data
        // is kept as a pointer, not copied, and the custom method replaces POST in the request
        // line.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

} // namespace orvane::bridge
