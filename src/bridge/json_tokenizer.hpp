#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::bridge {

// What a reader of JSON text is told as the text is walked. Each call returns false to stop the walk.
class JsonEvents {
public:
    virtual ~JsonEvents() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number_integer(std::int64_t value) = 0;
    virtual bool number_unsigned(std::uint64_t value) = 0;
    virtual bool number_float(double value) = 0;
    // A string's decoded bytes arrive in pieces, never a whole long string at once; `most` bounds their total size.
    virtual bool begin_string(bool key, std::size_t most) = 0;
    virtual bool string_part(std::string_view piece) = 0;
    virtual bool end_string() = 0;
    virtual bool start_object() = 0;
    virtual bool end_object() = 0;
    virtual bool start_array() = 0;
    virtual bool end_array() = 0;
};

// Walks one JSON value (RFC 8259; UTF-8 only, no byte-order mark, white space only around it) in constant memory
// besides the nesting stack. The error names what was wrong and where; a stop by `events` reads as an error too.
std::expected<void, std::string> walk_json(std::string_view text, JsonEvents& events);

} // namespace orvane::bridge
