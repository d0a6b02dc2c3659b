#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::bridge {

// Writes a JSON value from parser events as compact text: every object's keys in ascending byte order, a repeated
// key reduced to its last value, numbers and strings as nlohmann::json writes them. The text grows in place; only an
// object whose keys arrive out of order is rearranged when it closes, so memory stays near the text's own size.
class CompactJsonWriter {
public:
    void null();
    void boolean(bool value);
    void number_integer(std::int64_t value);
    void number_unsigned(std::uint64_t value);
    void number_float(double value);
    void string(std::string_view value);
    void start_object();
    void key(std::string_view name);
    void end_object();
    void start_array();
    void end_array();

    // True once the outermost value is complete.
    bool done() const { return started_ && open_.empty(); }
    std::string take() { return std::move(text_); }

private:
    struct Open {
        bool object = false;
        bool empty = true;
        bool in_order = true;  // every key so far above the one before it
        std::size_t start = 0; // offset of the opening bracket
        std::string last_key;
    };

    void before_value();
    void append_escaped(std::string_view value);
    void sort_members(std::size_t start);

    std::string text_;
    std::vector<Open> open_;
    bool started_ = false;
    bool after_key_ = false;
};

} // namespace orvane::bridge
