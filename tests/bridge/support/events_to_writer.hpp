/*
 * Adapts JsonEvents callbacks onto a CompactJsonWriter, forwarding each one unchanged and always
 * answering true so the walk never stops. A reader driving this adapter therefore re-writes its
 * input as compact JSON.
 */
#pragma once

#include "bridge/compact_json_writer.hpp"
#include "bridge/json_tokenizer.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::bridge::testing {

// The writer as the poll reader drives it: every event of a JSON walk passed on, none refused.
class EventsToWriter : public JsonEvents {
public:
    explicit EventsToWriter(CompactJsonWriter& out) : out_(out) {}
    // Each override uses the comma operator: the writer call runs for its effect, then true is
    // returned.
    bool null() override { return out_.null(), true; }
    bool boolean(bool v) override { return out_.boolean(v), true; }
    bool number_integer(std::int64_t v) override { return out_.number_integer(v), true; }
    bool number_unsigned(std::uint64_t v) override { return out_.number_unsigned(v), true; }
    bool number_float(double v) override { return out_.number_float(v), true; }
    // The key flag picks begin_key or begin_string, and most is passed on unchanged.
    bool begin_string(bool key, std::size_t most) override {
        key ? out_.begin_key(most) : out_.begin_string(most);
        return true;
    }
    bool string_part(std::string_view piece) override { return out_.string_part(piece), true; }
    bool end_string() override { return out_.end_string(), true; }
    bool start_object() override { return out_.start_object(), true; }
    bool end_object() override { return out_.end_object(), true; }
    bool start_array() override { return out_.start_array(), true; }
    bool end_array() override { return out_.end_array(), true; }

private:
    // Held by reference, so the writer must outlive this adapter.
    CompactJsonWriter& out_;
};

} // namespace orvane::bridge::testing
