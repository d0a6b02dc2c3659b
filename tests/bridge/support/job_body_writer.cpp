/*
 * Re-writes an nlohmann::json value through CompactJsonWriter by recursive descent, yielding the
 * exact text a job body is expected to have.
 */
#include "job_body_writer.hpp"

#include "bridge/compact_json_writer.hpp"

#include <cstdint>

namespace orvane::bridge::testing {
namespace {

void write_value(const nlohmann::json& value, CompactJsonWriter& out) {
    // Keys and strings are sent in one piece, announcing their byte length as the size.
    const auto write_text = [&](const std::string& text, bool key) {
        key ? out.begin_key(text.size()) : out.begin_string(text.size());
        out.string_part(text);
        out.end_string();
    };
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        // The object's map already holds its keys in byte order.
        out.start_object();
        for (auto member = value.begin(); member != value.end(); ++member) {
            write_text(member.key(), true);
            // Recursion writes each member's value directly after its key.
            write_value(member.value(), out);
        }
        out.end_object();
        return;
    case nlohmann::json::value_t::array:
        out.start_array();
        for (const auto& element : value) {
            write_value(element, out);
        }
        out.end_array();
        return;
    case nlohmann::json::value_t::string:
        write_text(value.get_ref<const std::string&>(), false);
        return;
    case nlohmann::json::value_t::boolean:
        out.boolean(value.get<bool>());
        return;
    case nlohmann::json::value_t::number_integer:
        out.number_integer(value.get<std::int64_t>());
        return;
    case nlohmann::json::value_t::number_unsigned:
        out.number_unsigned(value.get<std::uint64_t>());
        return;
    case nlohmann::json::value_t::number_float:
        out.number_float(value.get<double>());
        return;
    // Null, and the remaining types such as binary or discarded, all come out as null.
    default:
        out.null();
    }
}

} // namespace

// The writer's accumulated text is taken out once the whole value is written.
std::string write_job_body(const nlohmann::json& body) {
    CompactJsonWriter out;
    write_value(body, out);
    return out.take();
}

} // namespace orvane::bridge::testing
