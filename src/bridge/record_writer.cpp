/*
 * Serializes the bridge's outgoing records as compact JSON text: a poll request, or a job
 * completion whose extra fields depend on which outcome the result holds. Both records go through
 * one dump helper, so they share key order and the handling of invalid bytes. result_text turns
 * response bytes into the capped, lossy text that a forwarded result carries.
 */
#include "bridge/record_writer.hpp"

#include "bridge/unicode_text.hpp"

#include <nlohmann/json.hpp>

namespace orvane::bridge {
namespace {

// nlohmann::json keeps object keys in a std::map, which is the ascending byte order the records need.
std::string dump(const nlohmann::json& json) {
    // Indent -1 gives a single line with no added spaces. The replace handler writes U+FFFD for
    // invalid UTF-8 rather than throwing in the middle of a dump.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string write_poll_request(const BridgePollRequest& request) {
    return dump({{"action", "poll"}, {"tunnelId", request.tunnel_id}});
}

std::string write_job_result(const BridgeJobResult& result) {
    nlohmann::json json = {{"action", "complete"}, {"jobId", result.job_id}, {"tunnelId", result.tunnel_id}};
    if (const auto* forwarded = std::get_if<ForwardedResult>(&result.outcome)) {
        json["resultBody"] = forwarded->result_body;
        json["resultStatus"] = forwarded->result_status;
    } else if (const auto* failed = std::get_if<FailedResult>(&result.outcome)) {
        json["error"] = failed->error;
    } else {
        json["error"] = blocked_error_text;
    }
    return dump(json);
}

std::string result_text(std::string_view bytes) {
    return decode_utf8_lossy(bytes, result_text_max_chars);
}

} // namespace orvane::bridge
