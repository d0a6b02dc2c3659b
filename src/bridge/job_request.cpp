#include "bridge/job_request.hpp"

#include "bridge/unicode_text.hpp"
#include "url/url.hpp"

#include <algorithm>
#include <cctype>

namespace orvane::bridge {
namespace {

bool is_content_type(std::string_view name) {
    constexpr std::string_view content_type = "content-type";
    return name.size() == content_type.size() && std::ranges::equal(name, content_type, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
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
            request.headers.emplace_back(name, value);
            has_content_type = has_content_type || is_content_type(name);
        }
    }
    if (job.payload.body) {
        request.body = write_job_body(*job.payload.body);
        if (!has_content_type) {
            request.headers.emplace_back("Content-Type", "application/json");
        }
    }
    return request;
}

} // namespace orvane::bridge
