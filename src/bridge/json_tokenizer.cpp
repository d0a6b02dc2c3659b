/*
 * Walks JSON text byte by byte and reports each token to a JsonEvents receiver without building a
 * tree. Walker reads the first value, then loops over a stack of open containers instead of
 * recursing, so each level of nesting costs one bool rather than a call frame. Strings are handed
 * on as runs of the raw text between escapes, and each escape is decoded into at most four bytes.
 * Both syntax errors and a refusal by the receiver throw Stopped, which walk_json catches and
 * turns into the message with its byte offset.
 */
#include "bridge/json_tokenizer.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane::bridge {
namespace {

// Thrown to unwind the walk from any depth; the message itself waits in Walker::error_text.
struct Stopped {};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a number too far from 1 for a double overflows (true) or underflows (false): the sign of its decimal
// exponent, read from the digits and the written exponent.
bool beyond_largest_double(std::string_view number) {
    std::size_t at = number.starts_with('-') ? 1 : 0;
    // magnitude counts the integer digits from the first nonzero one, or minus the zeros that lead
    // the fraction: "123" gives 3, "0.001" gives -2. It is called only after from_chars has
    // rejected a well-formed number as out of range.
    long long magnitude = 0;
    bool significant = false;
    for (; at < number.size() && is_digit(number[at]); ++at) {
        significant = significant || number[at] != '0';
        magnitude += significant ? 1 : 0;
    }
    if (at < number.size() && number[at] == '.') {
        for (++at; at < number.size() && is_digit(number[at]); ++at) {
            if (significant) {
                continue;
            }
            significant = number[at] != '0';
            // Only zeros before the first significant fraction digit move the magnitude; later
            // digits are skipped.
            magnitude -= significant ? 0 : 1;
        }
    }
    long long exponent = 0;
    if (at < number.size()) {
        ++at; // 'e'
        const bool negative = number[at] == '-';
        at += number[at] == '-' || number[at] == '+' ? 1 : 0;
        for (; at < number.size(); ++at) {
            // The cap keeps a very long exponent from overflowing long long.
            exponent = std::min(exponent * 10 + (number[at] - '0'), 1'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
    }
    // For example, "1e400" gives 1 + 400 > 0, an overflow, and "1e-400" gives 1 - 400, an
    // underflow.
    return magnitude + exponent > 0;
}

class Walker {
public:
    Walker(std::string_view text, JsonEvents& events) : text_(text), events_(events) {}

    // Each loop pass begins just after a complete value inside the innermost open container and
    // expects that container's closer, or a comma and then the next member.
    void walk() {
        skip_space();
        value();
        while (!open_.empty()) {
            skip_space();
            const bool object = open_.back();
            if (at_end()) {
                error(object ? "an unterminated object" : "an unterminated array");
            }
            const char c = text_[at_];
            if (c == (object ? '}' : ']')) {
                ++at_;
                open_.pop_back();
                tell(object ? events_.end_object() : events_.end_array());
                continue;
            }
            if (c != ',') {
                error(object ? "expected ',' or '}'" : "expected ',' or ']'");
            }
            ++at_;
            skip_space();
            // The member may open a container of its own, which pushes onto open_, so the next
            // pass works on the inner one.
            member_or_element(object);
        }
        // Only white space may follow the top-level value.
        skip_space();
        if (!at_end()) {
            error("text after the value");
        }
    }

    // Public so walk_json can read it after catching Stopped.
    std::string error_text;

private:
    [[noreturn]] void error(std::string_view what) {
        error_text = std::string(what) + " at byte " + std::to_string(at_);
        throw Stopped{};
    }

    // Every receiver call goes through here; a false reply ends the walk at the offset just past
    // the token already consumed.
    void tell(bool go_on) {
        if (!go_on) {
            error_text = "stopped at byte " + std::to_string(at_);
            throw Stopped{};
        }
    }

    bool at_end() const { return at_ >= text_.size(); }

    void skip_space() {
        while (!at_end() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    void member_or_element(bool object) {
        if (object) {
            // Keys must be strings; string(true) tells the receiver this one is a key.
            if (at_end() || text_[at_] != '"') {
                error("expected a key");
            }
            string(true);
            skip_space();
            if (at_end() || text_[at_] != ':') {
                error("expected ':'");
            }
            ++at_;
            skip_space();
        }
        value();
    }

    // Reads one value; an object or array is only opened here and left on the stack for walk() to go on with.
    void value() {
        if (at_end()) {
            error("expected a value");
        }
        switch (text_[at_]) {
        case '{':
        case '[': {
            const bool object = text_[at_] == '{';
            ++at_;
            tell(object ? events_.start_object() : events_.start_array());
            skip_space();
            // An empty container is closed at once and never pushed, so walk() does not expect a
            // member inside it.
            if (!at_end() && text_[at_] == (object ? '}' : ']')) {
                ++at_;
                tell(object ? events_.end_object() : events_.end_array());
                return;
            }
            // The container is pushed before its first member is read, so a container nested in
            // that member stacks above it in order.
            open_.push_back(object);
            member_or_element(object);
            return;
        }
        case '"':
            string(false);
            return;
        case 't':
            literal("true");
            tell(events_.boolean(true));
            return;
        case 'f':
            literal("false");
            tell(events_.boolean(false));
            return;
        case 'n':
            literal("null");
            tell(events_.null());
            return;
        default:
            // Any other byte, a stray one included, is tried as a number, which reports "expected
            // a value" when no digit or sign starts it.
            number();
        }
    }

    void literal(std::string_view word) {
        // substr is clamped at the end of the text, so a cut-off literal compares unequal and is
        // rejected.
        if (text_.substr(at_, word.size()) != word) {
            error("an invalid literal");
        }
        at_ += word.size();
    }

    void digits() {
        const std::size_t first = at_;
        while (!at_end() && is_digit(text_[at_])) {
            ++at_;
        }
        if (at_ == first) {
            error("a number without digits");
        }
    }

    void number() {
        const std::size_t first = at_;
        if (text_[at_] == '-') {
            ++at_;
        }
        if (at_end() || !is_digit(text_[at_])) {
            error(at_ == first ? "expected a value" : "a number without digits");
        }
        // A leading zero takes only itself, so in "01" the "1" is left to fail as text after the
        // value or as a missing separator.
        if (text_[at_] == '0') {
            ++at_;
        } else {
            digits();
        }
        bool integer = true;
        if (!at_end() && text_[at_] == '.') {
            ++at_;
            digits();
            integer = false;
        }
        if (!at_end() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (!at_end() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            digits();
            integer = false;
        }
        const char* begin = text_.data() + first;
        const char* end = text_.data() + at_;
        // Negative integers try int64 and others try uint64; one too large for either falls
        // through and is read as a double.
        if (integer) {
            if (*begin == '-') {
                std::int64_t value = 0;
                if (std::from_chars(begin, end, value).ec == std::errc{}) {
                    tell(events_.number_integer(value));
                    return;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(begin, end, value).ec == std::errc{}) {
                    tell(events_.number_unsigned(value));
                    return;
                }
            }
        }
        double value = 0;
        // The text is already known to be a well-formed number, so a failure here means out of
        // range; an underflow becomes zero with the number's sign, for example "-1e-400" gives
        // -0.0.
        if (std::from_chars(begin, end, value).ec != std::errc{}) {
            if (beyond_largest_double(std::string_view(begin, end))) {
                error("a number beyond the range of a double");
            }
            value = *begin == '-' ? -0.0 : 0.0;
        }
        tell(events_.number_float(value));
    }

    // Length of the well-formed UTF-8 sequence starting at `at_` (its first byte not ASCII), or 0.
    std::size_t utf8_length() const {
        const base::Utf8Char c = base::decode_utf8_at(text_, at_);
        return c.valid ? c.length : 0;
    }

    unsigned hex4() {
        // All four bytes must remain before any is read.
        if (at_ + 4 > text_.size()) {
            error("a truncated \\u escape");
        }
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = base::hex_value(text_[at_++]);
            if (digit < 0) {
                error("a \\u escape without four hex digits");
            }
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return code;
    }

    // Decodes the escape after a reverse solidus into `out`, giving its length in bytes.
    std::size_t escape(char* out) {
        if (at_end()) {
            error("an unterminated string");
        }
        const char c = text_[at_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            *out = c;
            return 1;
        case 'b':
            *out = '\b';
            return 1;
        case 'f':
            *out = '\f';
            return 1;
        case 'n':
            *out = '\n';
            return 1;
        case 'r':
            *out = '\r';
            return 1;
        case 't':
            *out = '\t';
            return 1;
        case 'u':
            break;
        default:
            // Steps back so the error offset points at the invalid escape character.
            --at_;
            error("an invalid escape");
        }
        unsigned code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) {
            error("a low surrogate without a high one");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(at_, 2) != "\\u") {
                error("a high surrogate without a low one");
            }
            at_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) {
                error("a high surrogate without a low one");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        // Codes reach at most 0x10FFFF, so the result fits the four bytes the caller provides.
        return base::encode_utf8(code, out);
    }

    // Hands the string on as runs of the text itself and the decoded escapes between them.
    void string(bool key) {
        ++at_; // '"'
        // The pre-scan skips each escaped byte, so an escaped quote does not end the scan; since
        // no escape decodes to more bytes than it is written with, the distance is an upper bound
        // on the decoded size.
        std::size_t close = at_;
        while (close < text_.size() && text_[close] != '"') {
            close += text_[close] == '\\' ? 2 : 1;
        }
        // On an unterminated string that ends in a backslash, close runs one past the end, so it
        // is clamped.
        tell(events_.begin_string(key, std::min(close, text_.size()) - at_));
        std::size_t run = at_;
        // run marks the first byte of raw text not yet handed on; each escape and the closing
        // quote flush it first.
        const auto flush = [&] {
            if (at_ > run) {
                tell(events_.string_part(text_.substr(run, at_ - run)));
            }
        };
        while (true) {
            if (at_end()) {
                error("an unterminated string");
            }
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                flush();
                ++at_;
                tell(events_.end_string());
                return;
            }
            if (c == '\\') {
                flush();
                ++at_;
                char decoded[4];
                const std::size_t size = escape(decoded);
                tell(events_.string_part(std::string_view(decoded, size)));
                run = at_;
                continue;
            }
            // Raw control bytes are rejected; they must be written as escapes.
            if (c < 0x20) {
                error("a control character in a string");
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            // A multibyte character is checked and then stays in the current run as raw bytes.
            const std::size_t size = utf8_length();
            if (size == 0) {
                error("ill-formed UTF-8");
            }
            at_ += size;
        }
    }

    std::string_view text_;
    JsonEvents& events_;
    std::size_t at_ = 0;
    // One entry per open container; walk() reads the last one to choose the closer it expects.
    std::vector<bool> open_; // true for an object
};

} // namespace

// Events sent before an error or stop have already reached the receiver and are not withdrawn.
std::expected<void, std::string> walk_json(std::string_view text, JsonEvents& events) {
    Walker walker(text, events);
    try {
        walker.walk();
    } catch (const Stopped&) {
        return std::unexpected(walker.error_text);
    }
    return {};
}

} // namespace orvane::bridge
