#pragma once

#include "bridge/record_sort.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::bridge {

// Writes a JSON value from parser events as compact text: every object's keys in ascending byte order, a repeated
// key reduced to its last value, integers as they are, other numbers by append_json_double, strings escaped only
// where JSON requires it. The text grows in place and
// strings arrive in pieces; only an object whose keys arrive out of order is rearranged when it closes, in place, so
// memory stays near the text's own size.
class CompactJsonWriter {
public:
    // `scratch_bytes` bounds the room that sorting takes beside the text (record_sort.hpp); a member of a quarter of it
    // or more counts as large.
    CompactJsonWriter() = default;
    explicit CompactJsonWriter(std::size_t scratch_bytes) : scratch_bytes_(scratch_bytes) {}

    void null();
    void boolean(bool value);
    void number_integer(std::int64_t value);
    void number_unsigned(std::uint64_t value);
    void number_float(double value);
    // A string value or a key, its decoded bytes given in pieces; `most` bounds their total size.
    void begin_string(std::size_t most);
    void begin_key(std::size_t most);
    void string_part(std::string_view piece);
    void end_string();
    void start_object();
    void end_object();
    void start_array();
    void end_array();

    // Sets room aside for text up to `bytes`; pages never written cost no memory.
    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    // True once the outermost value is complete.
    bool done() const { return started_ && open_.empty(); }
    std::string take();

private:
    struct Open {
        bool object = false;
        bool empty = true;
        bool in_order = true;                      // every key so far above the one before it
        std::size_t start = 0;                     // offset of the opening bracket
        std::size_t last_key = std::string::npos;  // offset of the previous key's quotation mark
        std::size_t member_at = std::string::npos; // offset of the member being written (its comma, or the brace)
        std::size_t largest_at = 0;                // the largest member so far, where it starts and its size
        std::size_t largest_size = 0;
    };

    void before_value();
    void make_room(std::size_t bytes);
    void end_member(Open& object);
    void sort_members(const Open& object);
    void sort_around_largest(const Open& object);
    std::size_t sort_region(std::size_t at, std::size_t size);

    std::string text_;
    std::vector<Open> open_;
    std::size_t key_at_ = std::string::npos; // offset of the key being written
    bool started_ = false;
    std::size_t scratch_bytes_ = record_sort_scratch_bytes;
    std::vector<char> scratch_; // sorting's room, shared by every object
};

} // namespace orvane::bridge
