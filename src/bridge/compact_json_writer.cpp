#include "bridge/compact_json_writer.hpp"

#include "bridge/json_number.hpp"
#include "bridge/record_sort.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace orvane::bridge {
namespace {

// The bytes of a key as this writer escaped it, decoded one at a time; -1 at its closing quotation mark.
class KeyBytes {
public:
    explicit KeyBytes(const char* after_quote) : at_(after_quote) {}

    int next() {
        if (*at_ == '"') {
            return -1;
        }
        if (*at_ != '\\') {
            return static_cast<unsigned char>(*at_++);
        }
        const char escaped = at_[1];
        at_ += 2;
        switch (escaped) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'u': {
            unsigned code = 0;
            std::from_chars(at_, at_ + 4, code, 16);
            at_ += 4;
            return static_cast<int>(code);
        }
        default:
            return static_cast<unsigned char>(escaped);
        }
    }

private:
    const char* at_;
};

// Byte order of the decoded keys, a key before every longer key it begins.
int compare_keys(const char* a, const char* b) {
    // Up to the first escape in either key, the written bytes are the key's own bytes.
    ++a;
    ++b;
    while (*a == *b && *a != '"' && *a != '\\') {
        ++a;
        ++b;
    }
    if (*a != '\\' && *b != '\\') {
        if (*a == *b) {
            return 0; // both closed
        }
        if (*a == '"' || *b == '"') {
            return *a == '"' ? -1 : 1;
        }
        return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    }
    KeyBytes left(a);
    KeyBytes right(b);
    while (true) {
        const int l = left.next();
        const int r = right.next();
        if (l != r) {
            return l < r ? -1 : 1;
        }
        if (l < 0) {
            return 0;
        }
    }
}

// A member as sorting sees it: the comma before it (the brace, for the first, turned into one), its key and its
// value, up to the next comma outside a nested value or the NUL past the object's end.
class MemberLayout : public RecordLayout {
public:
    std::size_t size(const char* member) const override {
        const char* at = member + 1;
        const auto skip_string = [&] {
            ++at;
            while (*at != '"') {
                at += *at == '\\' ? 2 : 1;
            }
            ++at;
        };
        skip_string();
        ++at; // ':'
        std::size_t depth = 0;
        while (true) {
            const char c = *at;
            if (c == '"') {
                skip_string();
                continue;
            }
            if (depth == 0 && (c == ',' || c == '\0')) {
                return static_cast<std::size_t>(at - member);
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
            ++at;
        }
    }
    int compare(const char* a, const char* b) const override { return compare_keys(a + 1, b + 1); }
};

} // namespace

void CompactJsonWriter::before_value() {
    started_ = true;
    if (open_.empty() || open_.back().object) {
        return;
    }
    if (!open_.back().empty) {
        text_.push_back(',');
    }
    open_.back().empty = false;
}

void CompactJsonWriter::null() {
    before_value();
    text_.append("null");
}

void CompactJsonWriter::boolean(bool value) {
    before_value();
    text_.append(value ? "true" : "false");
}

void CompactJsonWriter::number_integer(std::int64_t value) {
    before_value();
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void CompactJsonWriter::number_unsigned(std::uint64_t value) {
    before_value();
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void CompactJsonWriter::number_float(double value) {
    before_value();
    append_json_double(text_, value);
}

std::string CompactJsonWriter::take() {
    std::vector<char>().swap(scratch_);
    // Room set aside far beyond the text would stay with it; a copy that small costs little.
    if (text_.size() < text_.capacity() / 4) {
        text_.shrink_to_fit();
    }
    return std::move(text_);
}

void CompactJsonWriter::make_room(std::size_t bytes) {
    // Room for a whole string at once: a long one would otherwise be copied as the text doubles around it.
    if (text_.capacity() - text_.size() < bytes) {
        text_.reserve(std::max(text_.size() + bytes, 2 * text_.capacity()));
    }
}

void CompactJsonWriter::begin_string(std::size_t most) {
    before_value();
    make_room(most + 2);
    text_.push_back('"');
}

void CompactJsonWriter::end_member(Open& object) {
    if (object.member_at == std::string::npos) {
        return;
    }
    const std::size_t size = text_.size() - object.member_at;
    if (size > object.largest_size) {
        object.largest_at = object.member_at;
        object.largest_size = size;
    }
}

void CompactJsonWriter::begin_key(std::size_t most) {
    Open& object = open_.back();
    end_member(object);
    object.member_at = object.empty ? object.start : text_.size();
    if (!object.empty) {
        text_.push_back(',');
    }
    object.empty = false;
    make_room(most + 3);
    key_at_ = text_.size();
    text_.push_back('"');
}

void CompactJsonWriter::string_part(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        text_.append(value.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            text_.append("\\\"");
            break;
        case '\\':
            text_.append("\\\\");
            break;
        case '\b':
            text_.append("\\b");
            break;
        case '\f':
            text_.append("\\f");
            break;
        case '\n':
            text_.append("\\n");
            break;
        case '\r':
            text_.append("\\r");
            break;
        case '\t':
            text_.append("\\t");
            break;
        default:
            text_.append("\\u00");
            text_.push_back(hex[c >> 4]);
            text_.push_back(hex[c & 0xF]);
        }
    }
    text_.append(value.substr(plain));
}

void CompactJsonWriter::end_string() {
    text_.push_back('"');
    if (key_at_ == std::string::npos) {
        return;
    }
    text_.push_back(':');
    Open& object = open_.back();
    if (object.in_order && object.last_key != std::string::npos) {
        object.in_order = compare_keys(text_.data() + object.last_key, text_.data() + key_at_) < 0;
    }
    object.last_key = key_at_;
    key_at_ = std::string::npos;
}

void CompactJsonWriter::start_object() {
    before_value();
    open_.push_back(
        Open{.object = true, .empty = true, .in_order = true, .start = text_.size(), .last_key = std::string::npos});
    text_.push_back('{');
}

void CompactJsonWriter::end_object() {
    Open object = std::move(open_.back());
    open_.pop_back();
    end_member(object);
    if (!object.in_order) {
        sort_members(object);
    }
    text_.push_back('}');
}

void CompactJsonWriter::start_array() {
    before_value();
    open_.push_back(
        Open{.object = false, .empty = true, .in_order = true, .start = text_.size(), .last_key = std::string::npos});
    text_.push_back('[');
}

void CompactJsonWriter::end_array() {
    open_.pop_back();
    text_.push_back(']');
}

void CompactJsonWriter::sort_members(const Open& object) {
    // Every member then starts with a comma, the first one included, and the string's terminating NUL ends the last.
    text_[object.start] = ',';
    if (object.largest_size >= scratch_bytes_ / 4) {
        sort_around_largest(object);
    } else {
        text_.resize(object.start + sort_region(object.start, text_.size() - object.start));
    }
    text_[object.start] = '{';
}

std::size_t CompactJsonWriter::sort_region(std::size_t at, std::size_t size) {
    return sort_keeping_last(std::span(text_.data() + at, size), MemberLayout{}, scratch_, scratch_bytes_);
}

// Sorting an object moves all of its members' text; where one member holds most of it (objects nested in objects,
// each sorted in turn, would otherwise move the nested text once per level), that member stays whole while the
// members before it and after it are sorted apart, and is then moved once into its place. The others are merged
// from two sorted runs each. A member that large is still moved once for each object around it that is sorted.
void CompactJsonWriter::sort_around_largest(const Open& object) {
    const MemberLayout layout;
    const std::size_t start = object.start;
    const std::size_t big_at = object.largest_at;
    const std::size_t big_size = object.largest_size;
    const std::size_t after_at = big_at + big_size;
    // Each run ends where a comma or the NUL follows it, as sorting needs.
    std::size_t before = sort_region(start, big_at - start);
    std::size_t after = sort_region(after_at, text_.size() - after_at);
    text_.resize(after_at + after);
    char* const text = text_.data();
    // Sorting may have dropped repeated names; a NUL then ends the run where its bytes end.
    if (start + before < big_at) {
        text[start + before] = '\0';
    }
    const char* const big = text + big_at;

    // Where each run passes the large member's key.
    const auto split = [&](std::size_t run, std::size_t size) {
        std::size_t at = 0;
        while (at < size && layout.compare(text + run + at, big) < 0) {
            at += layout.size(text + run + at);
        }
        return at;
    };
    const std::size_t below_before = split(start, before);
    const std::size_t below_after = split(after_at, after);
    if (below_after < after && layout.compare(text + after_at + below_after, big) == 0) {
        // A later member of the same name replaces the large one.
        std::memmove(text + start + before, text + after_at, after);
        text_.resize(start + before + after);
        text_.resize(start + sort_region(start, before + after));
        return;
    }
    if (below_before < before && layout.compare(text + start + below_before, big) == 0) {
        // An earlier member of the same name gives way to it.
        const std::size_t dropped = layout.size(text + start + below_before);
        std::memmove(text + start + below_before, text + start + below_before + dropped,
                     before - below_before - dropped);
        before -= dropped;
        text[start + before] = '\0';
    }

    // [below before][above before] .. [large] [below after][above after]
    //   -> [below before][below after][large][above before][above after]
    const std::size_t above_before = before - below_before;
    const std::size_t above_after = after - below_after;
    const std::size_t big_to = start + below_before + below_after;
    if (above_before + below_after <= scratch_bytes_) {
        scratch_.resize(std::max(scratch_.size(), above_before + below_after + 1));
        char* const held = scratch_.data();
        std::memcpy(held, text + after_at, below_after);
        std::memcpy(held + below_after, text + start + below_before, above_before);
        std::memmove(text + big_to, text + big_at, big_size);
        std::memcpy(text + start + below_before, held, below_after);
        std::memcpy(text + big_to + big_size, held + below_after, above_before);
        std::memmove(text + big_to + big_size + above_before, text + after_at + below_after, above_after);
    } else {
        // Too much to hold aside: close the gaps that sorting left, then rotate in place.
        std::memmove(text + start + before, text + big_at, big_size);
        std::memmove(text + start + before + big_size, text + after_at, after);
        char* const middle = text + start + below_before;
        std::rotate(middle, middle + above_before, middle + above_before + big_size + below_after);
        std::rotate(middle, middle + big_size, middle + big_size + below_after);
    }
    const std::size_t above_at = big_to + big_size;
    text_.resize(above_at + above_before + above_after);

    // A run alone is sorted already, without repeats.
    const auto merge_runs = [&](std::size_t at, std::size_t first, std::size_t second) {
        return first == 0 || second == 0 ? first + second : sort_region(at, first + second);
    };
    const std::size_t below = merge_runs(start, below_before, below_after);
    if (below < below_before + below_after) {
        // Repeated names below the large one were dropped: close the gap.
        std::memmove(text_.data() + start + below, text_.data() + big_to, text_.size() - big_to);
        text_.resize(text_.size() - (below_before + below_after - below));
    }
    const std::size_t above_start = start + below + big_size;
    text_.resize(above_start + merge_runs(above_start, above_before, above_after));
}

} // namespace orvane::bridge
