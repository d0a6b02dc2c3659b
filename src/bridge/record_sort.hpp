#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvane::bridge {

// How keyed records laid end to end in one buffer are told apart and ordered. Each record delimits itself, where a
// NUL byte (which no record holds) may stand for the start of the next one.
class RecordLayout {
public:
    virtual ~RecordLayout() = default;
    virtual std::size_t size(const char* record) const = 0;
    // Negative, zero or positive as the key of `a` comes before, equals or comes after the key of `b`.
    virtual int compare(const char* a, const char* b) const = 0;
};

inline constexpr std::size_t record_sort_scratch_bytes = 256 * 1024;

// Orders the records of `area` by key, where they lie, and keeps of each key only the record that came last. Memory
// beside the buffer stays within a small multiple of `scratch_bytes`, whatever the number of records; the price is
// time, which grows to n log^2 n for records in no order at all. Gives the size of the records kept.
std::size_t sort_keeping_last(std::span<char> area, const RecordLayout& layout,
                              std::size_t scratch_bytes = record_sort_scratch_bytes);
// The same with room the caller keeps (grown to scratch_bytes + 1 when needed), so that many sorts share it.
std::size_t sort_keeping_last(std::span<char> area, const RecordLayout& layout, std::vector<char>& scratch,
                              std::size_t scratch_bytes = record_sort_scratch_bytes);

} // namespace orvane::bridge
