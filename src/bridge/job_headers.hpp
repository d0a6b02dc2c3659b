#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::bridge {

// A job's headers, name to value, names compared exactly, in no promised order. All pairs share one buffer, each
// name and value behind its length, so that many short headers cost little more than their own bytes.
class JobHeaders {
public:
    using value_type = std::pair<std::string_view, std::string_view>;

    JobHeaders() = default;
    JobHeaders(std::initializer_list<value_type> pairs);

    // Sets room aside for up to `bytes` of names, values and their lengths; pages never written cost no memory.
    void reserve(std::size_t bytes) { data_.reserve(bytes); }
    // Filled as a reader meets the text: a name, then its value, each in pieces; settle() once all are in.
    void begin_text(std::size_t most);
    void append(std::string_view piece);
    void end_text();
    // Of a name given more than once, the last value stays.
    void settle();

    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = JobHeaders::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        iterator() = default;
        explicit iterator(const char* at) : at_(at) {}
        value_type operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        const char* at_ = nullptr;
    };

    iterator begin() const { return iterator(data_.data()); }
    iterator end() const { return iterator(data_.data() + data_.size()); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Throws std::out_of_range for a name not held.
    std::string_view at(std::string_view name) const;

private:
    std::string data_;
    std::size_t length_at_ = 0; // where the length of the text being written goes
    std::size_t length_width_ = 0;
    std::size_t count_ = 0;
};

} // namespace orvane::bridge
