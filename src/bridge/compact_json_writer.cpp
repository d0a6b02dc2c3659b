#include "bridge/compact_json_writer.hpp"

#include "bridge/json_number.hpp"
#include "bridge/record_sort.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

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
    KeyBytes left(a + 1);
    KeyBytes right(b + 1);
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

void CompactJsonWriter::begin_key(std::size_t most) {
    Open& object = open_.back();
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
    const Open object = std::move(open_.back());
    open_.pop_back();
    if (!object.in_order) {
        sort_members(object.start);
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

void CompactJsonWriter::sort_members(std::size_t start) {
    // Every member then starts with a comma, the first one included, and the string's terminating NUL ends the last.
    text_[start] = ',';
    const std::size_t kept = sort_keeping_last(std::span(text_).subspan(start), MemberLayout{});
    text_.resize(start + kept);
    text_[start] = '{';
}

} // namespace orvane::bridge
