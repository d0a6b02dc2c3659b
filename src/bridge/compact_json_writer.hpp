#pragma once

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
        bool in_order = true;                     // every key so far above the one before it
        std::size_t start = 0;                    // offset of the opening bracket
        std::size_t last_key = std::string::npos; // offset of the previous key's quotation mark
    };

    void before_value();
    void make_room(std::size_t bytes);
    void sort_members(std::size_t start);

    std::string text_;
    std::vector<Open> open_;
    std::size_t key_at_ = std::string::npos; // offset of the key being written
    bool started_ = false;
};

} // namespace orvane::bridge
