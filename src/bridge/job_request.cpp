#include "bridge/job_request.hpp"

#include "base/ascii.hpp"
#include "bridge/unicode_text.hpp"
#include "url/url.hpp"

#include <algorithm>

namespace orvane::bridge {
namespace {

// The client frames the body itself. A job's own length or transfer coding could disagree with the bytes sent and
// make a reused connection carry a second request that no check has seen.
bool is_framing_header(std::string_view name) {
    return base::ascii_iequals(name, "content-length") || base::ascii_iequals(name, "transfer-encoding");
}

std::string join_target(std::string_view target, std::string_view path) {
    while (target.ends_with('/')) {
        target.remove_suffix(1);
    }
    return std::string(target) + std::string(path);
}

} // namespace

PreparedJob::PreparedJob(BridgeJobPayload job)
    : payload(std::move(job)), path(payload.path.value_or("/")), url(join_target(payload.target, path)),
      method_text(to_upper_full(payload.method.value_or("GET"))) {}

HttpRequest build_job_request(const PreparedJob& job) {
    HttpRequest request;
    request.method = is_http_token(job.method_text) ? job.method_text : "GET";
    // The job passed the target check, so its URL parses; send and name it in its normalised form.
    const auto parsed = url::parse(job.url);
    request.url = parsed ? parsed->href() : job.url;
    bool has_content_type = false;
    if (job.payload.headers) {
        for (const auto& [name, value] : *job.payload.headers) {
            if (is_framing_header(name)) {
                continue;
            }
            request.headers.emplace_back(name, value);
            has_content_type = has_content_type || base::ascii_iequals(name, "content-type");
        }
    }
    if (job.payload.body) {
        request.body = *job.payload.body;
        if (!has_content_type) {
            request.headers.emplace_back("Content-Type", "application/json");
        }
    }
    return request;
}

} // namespace orvane::bridge
