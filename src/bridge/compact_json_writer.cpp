#include "bridge/compact_json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace orvane::bridge {
namespace {

struct Member {
    std::string key; // unescaped, for the byte order
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Reads back the compact text this writer produced: only its own escapes occur in it.
class MemberScanner {
public:
    MemberScanner(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    // The members of the object that opens at the scanner's place and runs to the end of the text (its closing
    // brace not written yet).
    std::vector<Member> members() {
        std::vector<Member> found;
        ++at_; // '{'
        while (at_ < text_.size()) {
            Member member;
            member.begin = at_;
            member.key = read_string();
            ++at_; // ':'
            skip_value();
            member.end = at_;
            found.push_back(std::move(member));
            if (text_[at_] == ',') {
                ++at_;
            }
        }
        return found;
    }

private:
    std::string read_string() {
        std::string value;
        ++at_;
        while (text_[at_] != '"') {
            if (text_[at_] != '\\') {
                value.push_back(text_[at_++]);
                continue;
            }
            const char escaped = text_[at_ + 1];
            at_ += 2;
            switch (escaped) {
            case 'b':
                value.push_back('\b');
                break;
            case 'f':
                value.push_back('\f');
                break;
            case 'n':
                value.push_back('\n');
                break;
            case 'r':
                value.push_back('\r');
                break;
            case 't':
                value.push_back('\t');
                break;
            case 'u': {
                unsigned code = 0;
                std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
                value.push_back(static_cast<char>(code));
                at_ += 4;
                break;
            }
            default:
                value.push_back(escaped);
                break;
            }
        }
        ++at_;
        return value;
    }

    void skip_string() {
        ++at_;
        while (text_[at_] != '"') {
            at_ += text_[at_] == '\\' ? 2 : 1;
        }
        ++at_;
    }

    void skip_value() {
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                skip_string();
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (depth == 0 && c == ',') {
                return;
            }
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_;
};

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
    std::vector<Member> members = MemberScanner(text_, start).members();
    std::ranges::stable_sort(members, {}, &Member::key);
    std::string sorted;
    sorted.reserve(text_.size() - start);
    sorted.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Of a repeated key the last one stands; the stable sort kept them in document order.
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) {
            continue;
        }
        if (sorted.size() > 1) {
            sorted.push_back(',');
        }
        sorted.append(text_, members[i].begin, members[i].end - members[i].begin);
    }
    members = {};
    text_.resize(start);
    text_.append(sorted);
}

} // namespace orvane::bridge
