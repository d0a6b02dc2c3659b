/*
 * Declares the URL parser's state machine. Input is held as code points and read through at(),
 * which yields eof past either end. Each state has a step member that builds url_ from the current
 * code point, while buffer_ and the flags carry partial results between steps.
 */
#pragma once

#include "url/percent_encoding.hpp"
#include "url/url.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::url::detail {

enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Lies above the largest Unicode code point (0x10FFFF), so it never equals a real character.
constexpr char32_t eof = 0xFFFFFFFF;

inline bool is_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline char32_t to_lower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

void append_encoded(std::string& out, char32_t c, EncodeSet set);
bool is_normalized_windows_drive_letter(std::string_view s);

// The basic URL parser's state machine; each state's step lives in a member named for it.
class BasicParser {
public:
    // base_ is only borrowed, so the Url it points to must outlive the parser.
    BasicParser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {}

    std::expected<Url, std::string> run();

private:
    // Any index outside the input, negative ones included, reads as eof, so lookahead and
    // lookbehind need no bounds checks.
    char32_t at(std::ptrdiff_t i) const {
        return (i >= 0 && static_cast<std::size_t>(i) < input_.size()) ? input_[static_cast<std::size_t>(i)] : eof;
    }
    // The code points after the current one; this is empty once the pointer reaches the last one
    // or goes beyond it.
    std::u32string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::u32string_view(input_).substr(next) : std::u32string_view{};
    }
    std::u32string_view from_pointer() const {
        const auto here = static_cast<std::size_t>(pointer_);
        return here < input_.size() ? std::u32string_view(input_).substr(here) : std::u32string_view{};
    }
    bool special() const { return special_; }
    // Keeps special_ in step with the scheme, so the scheme must be changed only through this
    // member.
    void set_scheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = is_special_scheme(url_.scheme_);
    }
    // True only for a backslash while the scheme is special.
    bool special_backslash(char32_t c) const { return special() && c == '\\'; }

    // Steps that return expected can reject the input with a message; the void ones cannot fail.
    std::expected<void, std::string> step(char32_t c);
    std::expected<void, std::string> scheme(char32_t c);
    std::expected<void, std::string> no_scheme(char32_t c);
    void relative(char32_t c);
    void relative_slash(char32_t c);
    std::expected<void, std::string> authority(char32_t c);
    std::expected<void, std::string> host(char32_t c);
    std::expected<void, std::string> port(char32_t c);
    void file(char32_t c);
    void file_slash(char32_t c);
    std::expected<void, std::string> file_host(char32_t c);
    void path_start(char32_t c);
    void path(char32_t c);
    void opaque_path(char32_t c);
    void query(char32_t c);

    std::u32string input_;
    const Url* base_;
    Url url_;
    State state_ = State::SchemeStart;
    // Signed, so the pointer can sit before the start, where at() reads eof.
    std::ptrdiff_t pointer_ = 0;
    std::u32string buffer_;
    std::string segment_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    bool special_ = false;
};

} // namespace orvane::url::detail
