// Every input is read twice, by the streaming reader and by the plain reference on nlohmann::json: both must take
// or refuse it alike and give the same job, its body in the very text the local service would receive. Any
// difference aborts, so that the fuzzer keeps the input.
#include "bridge/compact_json_writer.hpp"
#include "bridge/json_tokenizer.hpp"
#include "bridge/poll_reader.hpp"
#include "bridge/record_writer.hpp"
#include "reference_reader.hpp"
#include "support/events_to_writer.hpp"
#include "support/job_body_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

[[noreturn]] void differ(const char* what) {
    std::fprintf(stderr, "poll reply read differently: %s\n", what);
    std::abort();
}

void compare(const orvane::bridge::BridgeJobPayload& job, const orvane::bridge::reference::Job& expected) {
    if (job.id != expected.id || job.target != expected.target || job.method != expected.method ||
        job.path != expected.path) {
        differ("text fields");
    }
    if (job.body.has_value() != expected.body.has_value()) {
        differ("body present");
    }
    if (job.body) {
        if (*job.body != orvane::bridge::testing::write_job_body(*expected.body)) {
            differ("body text");
        }
        // Numbers read back to the same values, and the text is already in its final form.
        const auto again = nlohmann::json::parse(*job.body);
        if (again != *expected.body || orvane::bridge::testing::write_job_body(again) != *job.body) {
            differ("body read back");
        }
    }
    if (job.headers.has_value() != expected.headers.has_value()) {
        differ("headers present");
    }
    if (job.headers) {
        std::map<std::string, std::string> got;
        for (const auto& [name, value] : *job.headers) {
            got.emplace(name, value);
        }
        if (got != *expected.headers || job.headers->size() != expected.headers->size()) {
            differ("headers");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto reply = orvane::bridge::read_poll_response(body);
    const auto expected = orvane::bridge::reference::read_poll_reply(body);
    if (reply.has_value() != expected.has_value()) {
        differ(reply ? "taken, the reference refuses it" : "refused, the reference takes it");
    }
    if (reply) {
        // The whole reply written again, with room to sort in from a few bytes up.
        const std::string whole = orvane::bridge::testing::write_job_body(nlohmann::json::parse(body));
        for (const std::size_t room : {4u, 32u, 256u}) {
            orvane::bridge::CompactJsonWriter out(room);
            orvane::bridge::testing::EventsToWriter events(out);
            if (!orvane::bridge::walk_json(body, events) || out.take() != whole) {
                differ("reply written with little room");
            }
        }
        if (reply->job.has_value() != expected->has_value()) {
            differ("job present");
        }
        if (reply->job) {
            compare(*reply->job, **expected);
        }
    }
    (void)orvane::bridge::result_text(body);
    return 0;
}
