#pragma once

#include "bridge/http_transport.hpp"
#include "bridge/protocol_records.hpp"

#include <string>

namespace orvane::bridge {

// Enough bytes for the first 65000 characters whatever their encoding, plus the bytes that decide the last one.
inline constexpr std::size_t result_text_max_bytes = result_text_max_chars * 4 + 4;

// A job with its derived texts.
struct PreparedJob {
    explicit PreparedJob(BridgeJobPayload job);

    BridgeJobPayload payload;
    std::string path;        // the job's path, or "/"
    std::string url;         // target without trailing "/" characters, then the path
    std::string method_text; // upper-cased; shown in the log even when it is not a valid method
};

// The request to the local service; never carries the connector token.
HttpRequest build_job_request(const PreparedJob& job);

} // namespace orvane::bridge
