#pragma once

#include "bridge/http_transport.hpp"

#include <chrono>
#include <curl/curl.h>
#include <exception>

namespace orvane::bridge {

// What one request collects while libcurl runs it.
struct Transfer {
    Transfer(CURL* handle, const BodyPolicy& body_policy) : easy(handle), policy(body_policy) {}

    CURL* easy;
    const BodyPolicy& policy;
    bool headers_done = false;
    bool body_skipped = false;
    bool overflow = false;
    std::uint16_t status = 0;
    std::string body;
    // What on_status threw; it cannot pass through libcurl, so it is thrown again once the transfer is over.
    std::exception_ptr failure;
};

class CurlHeaderList {
public:
    CurlHeaderList() = default;
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;
    ~CurlHeaderList() { curl_slist_free_all(list_); }
    void append(const std::string& line);
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// proxy: for CURLOPT_PROXY, "" for a direct connection (libcurl's own reading of the environment is then off).
void configure_transfer(Transfer& transfer, const HttpRequest& request, CurlHeaderList& headers,
                        std::chrono::milliseconds timeout, const std::string& proxy);

} // namespace orvane::bridge
