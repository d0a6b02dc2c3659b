/*
 * Counts the corpus URLs that libcurl's URL API accepts, also for schemes it cannot fetch, and
 * writes back out with hosts in punycode; each URL gets a handle of its own, freed every time.
 */
#include "runners.hpp"

#include <curl/curl.h>

namespace orvane::url::bench {

std::size_t run_curl(const std::vector<std::string>& corpus) {
    std::size_t parsed = 0;
    for (const auto& text : corpus) {
        CURLU* handle = curl_url();
        if (curl_url_set(handle, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
            char* out = nullptr;
            if (curl_url_get(handle, CURLUPART_URL, &out, CURLU_PUNYCODE) == CURLUE_OK) {
                ++parsed;
            }
            curl_free(out);
        }
        curl_url_cleanup(handle);
    }
    return parsed;
}

} // namespace orvane::url::bench
