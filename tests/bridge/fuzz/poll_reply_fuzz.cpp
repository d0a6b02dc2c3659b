#include "bridge/protocol_records.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto reply = orvane::bridge::read_poll_response(body); reply && reply->job && reply->job->body) {
        // The body text is already in its final form: read and written again, it must not change.
        const std::string& text = *reply->job->body;
        if (orvane::bridge::write_job_body(nlohmann::json::parse(text)) != text) {
            std::abort();
        }
    }
    (void)orvane::bridge::result_text(body);
    return 0;
}
