#include "bridge/protocol_records.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto reply = orvane::bridge::read_poll_response(body); reply && reply->job && reply->job->body) {
        (void)orvane::bridge::write_job_body(*reply->job->body);
    }
    (void)orvane::bridge::result_text(body);
    return 0;
}
