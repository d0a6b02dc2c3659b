/*
 * Runs one request at a time on a single easy handle kept for the transport's whole life, driven
 * through a multi handle so that a stop request can interrupt it. send checks the headers, then
 * resets and configures the easy handle. It then alternates curl_multi_perform and curl_multi_poll
 * until the transfer ends or a stop is requested. finish turns what the Transfer collected into an
 * outcome.
 */
#include "bridge/curl_transport.hpp"

#include "bridge/curl_transfer.hpp"

#include <curl/curl.h>
#include <mutex>

namespace orvane::bridge {
namespace {

CURLM* multi_of(void* handle) {
    return static_cast<CURLM*>(handle);
}
CURL* easy_of(void* handle) {
    return static_cast<CURL*>(handle);
}

// A reply counts only once a final status line and its headers are complete. A body is returned
// only from a clean transfer: a 404 under only_for_success ends in a write error with body_skipped
// set, giving status 404 and no body.
HttpOutcome finish(Transfer& transfer, CURLcode code, const HttpRequest& request, const BodyPolicy& policy) {
    if (!transfer.headers_done) {
        return HttpFailure{sending_error_text(request.url)};
    }
    HttpResponse response{transfer.status, std::nullopt};
    const bool unreadable = transfer.body_skipped || (transfer.overflow && policy.overflow_is_failure);
    if (code == CURLE_OK && !unreadable) {
        response.body = std::move(transfer.body);
    }
    return response;
}

} // namespace

std::expected<std::unique_ptr<CurlTransport>, std::string> CurlTransport::create(CurlSettings settings) {
    static std::once_flag global_init;
    static CURLcode global_result = CURLE_OK;
    // libcurl's global setup runs once per process, and its result is kept so every later create
    // fails the same way.
    std::call_once(global_init, [] { global_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_result != CURLE_OK) {
        return std::unexpected(std::string("cannot initialise libcurl: ") + curl_easy_strerror(global_result));
    }
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    if (multi == nullptr || easy == nullptr) {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        return std::unexpected(std::string("cannot create the HTTP client"));
    }
    // The constructor is private, so the object is built with new rather than make_unique.
    return std::unique_ptr<CurlTransport>(new CurlTransport(multi, easy, settings));
}

CurlTransport::CurlTransport(void* multi, void* easy, CurlSettings settings)
    : multi_(multi), easy_(easy), settings_(settings) {}

CurlTransport::~CurlTransport() {
    curl_easy_cleanup(easy_of(easy_));
    curl_multi_cleanup(multi_of(multi_));
}

HttpOutcome CurlTransport::send(const HttpRequest& request, const BodyPolicy& policy, std::stop_token stop) {
    for (const auto& [name, value] : request.headers) {
        // Headers are checked before anything is sent; one bad name or value fails the whole
        // request.
        if (!is_http_token(name) || !is_valid_header_value(value)) {
            return HttpFailure{std::string(builder_error_text)};
        }
    }
    if (stop.stop_requested()) {
        return HttpAborted{};
    }
    CURL* easy = easy_of(easy_);
    CURLM* multi = multi_of(multi_);
    // reset keeps the connection cache, so connections stay reused across requests.
    curl_easy_reset(easy);
    Transfer transfer(easy, policy);
    CurlHeaderList headers;
    const std::string url = request.url.substr(0, request.url.find('#'));
    // The proxy is chosen for the URL with its fragment removed.
    const std::string proxy = proxy_.for_url(url);
    configure_transfer(transfer, request, headers, settings_.timeout, proxy);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        return HttpFailure{sending_error_text(request.url)};
    }
    // Wakes curl_multi_poll as soon as stop is requested, so the loop sees the stop at once
    // instead of after up to a second.
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    int running = 1;
    while (true) {
        if (stop.stop_requested()) {
            // Removing an unfinished transfer closes its connection: the request is dropped.
            curl_multi_remove_handle(multi, easy);
            return HttpAborted{};
        }
        curl_multi_perform(multi, &running);
        if (running == 0) {
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stays a receive error if libcurl reports no completion for this handle.
    CURLcode code = CURLE_RECV_ERROR;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            code = message->data.result;
        }
    }
    // The handle is detached before any rethrow, so the next send can add it again.
    curl_multi_remove_handle(multi, easy);
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    return finish(transfer, code, request, policy);
}

} // namespace orvane::bridge
