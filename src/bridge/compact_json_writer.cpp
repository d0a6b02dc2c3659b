#include "bridge/compact_json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvane::bridge {
namespace {

// One member of an object being sorted, as offsets from the object's opening brace: a few bytes each, where a copy
// of every key would cost more than the object's text.
struct Member {
    std::uint32_t begin = 0; // its key's opening quotation mark
    std::uint32_t end = 0;   // just after its value
};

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

// Finds the members of the object that opens at `text` and runs to its end (its closing brace not written yet).
std::vector<Member> scan_members(std::string_view text) {
    std::vector<Member> found;
    std::size_t at = 1; // after '{'
    const auto skip_string = [&] {
        ++at;
        while (text[at] != '"') {
            at += text[at] == '\\' ? 2 : 1;
        }
        ++at;
    };
    while (at < text.size()) {
        Member member;
        member.begin = static_cast<std::uint32_t>(at);
        skip_string();
        ++at; // ':'
        std::size_t depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                skip_string();
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (depth == 0 && c == ',') {
                break;
            }
            ++at;
        }
        member.end = static_cast<std::uint32_t>(at);
        found.push_back(member);
        ++at; // ','
    }
    return found;
}

} // namespace

void CompactJsonWriter::before_value() {
    started_ = true;
    if (open_.empty() || open_.back().object) {
        after_key_ = false;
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
    text_.append(nlohmann::json(value).dump());
}

void CompactJsonWriter::string(std::string_view value) {
    before_value();
    append_escaped(value);
}

void CompactJsonWriter::append_escaped(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    // Room for the whole string at once: a long one would otherwise be copied as the text doubles around it.
    if (text_.capacity() - text_.size() < value.size() + 2) {
        text_.reserve(std::max(text_.size() + value.size() + 2, 2 * text_.capacity()));
    }
    text_.push_back('"');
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
    text_.push_back('"');
}

void CompactJsonWriter::start_object() {
    before_value();
    open_.push_back(Open{.object = true, .empty = true, .in_order = true, .start = text_.size(), .last_key = {}});
    text_.push_back('{');
}

void CompactJsonWriter::key(std::string_view name) {
    Open& object = open_.back();
    if (!object.empty) {
        text_.push_back(',');
        object.in_order = object.in_order && name > object.last_key;
    }
    object.empty = false;
    if (object.in_order) {
        object.last_key.assign(name);
    }
    append_escaped(name);
    text_.push_back(':');
    after_key_ = true;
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
    open_.push_back(Open{.object = false, .empty = true, .in_order = true, .start = text_.size(), .last_key = {}});
    text_.push_back('[');
}

void CompactJsonWriter::end_array() {
    open_.pop_back();
    text_.push_back(']');
}

void CompactJsonWriter::sort_members(std::size_t start) {
    const std::string_view object = std::string_view(text_).substr(start);
    if (object.size() > UINT32_MAX) {
        throw std::length_error("JSON object too large to sort");
    }
    std::vector<Member> members = scan_members(object);
    const char* base = object.data();
    std::ranges::stable_sort(
        members, [base](const Member& a, const Member& b) { return compare_keys(base + a.begin, base + b.begin) < 0; });
    std::string sorted;
    sorted.reserve(object.size());
    sorted.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Of a repeated key the last one stands; the stable sort kept them in document order.
        if (i + 1 < members.size() && compare_keys(base + members[i].begin, base + members[i + 1].begin) == 0) {
            continue;
        }
        if (sorted.size() > 1) {
            sorted.push_back(',');
        }
        sorted.append(object.substr(members[i].begin, members[i].end - members[i].begin));
    }
    members = {};
    text_.resize(start);
    text_.append(sorted);
}

} // namespace orvane::bridge
