/*
 * Turns a URL string into a Url by running a state machine over its code points. parse trims and
 * filters the input, then BasicParser::run hands one code point at a time to step, which
 * dispatches on state_ to a handler. The handlers share pointer_, buffer_ and url_: they gather
 * text in buffer_, write finished parts into url_ and switch state_. Decrementing pointer_ makes
 * the loop hand the same code point to the new state.
 */
#include "base/utf8.hpp"
#include "base/utf8_text.hpp"
#include "url/basic_parser.hpp"

namespace orvane::url {

namespace detail {

namespace {

std::u32string prepare_input(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
        --end;
    }
    std::u32string code_points = base::utf8_to_code_points(input.substr(begin, end - begin));
    std::erase_if(code_points, [](char32_t c) { return c == '\t' || c == '\n' || c == '\r'; });
    return code_points;
}

} // namespace

// ASCII outside the set is copied as is; anything else is written as UTF-8 and each byte is run
// through the set, so U+00E9 becomes "%C3%A9".
void append_encoded(std::string& out, char32_t c, EncodeSet set) {
    if (c < 0x80 && !in_encode_set(static_cast<unsigned char>(c), set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    std::string bytes;
    base::append_utf8(bytes, c);
    percent_encode_append(out, bytes, set);
}

std::expected<Url, std::string> BasicParser::run() {
    // The loop also steps at the position equal to the input size, where the states handle eof. A
    // handler that decrements pointer_ there gets that step again in its new state.
    for (;; ++pointer_) {
        const char32_t c = at(pointer_);
        if (auto r = step(c); !r) {
            return std::unexpected(r.error());
        }
        if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
            break;
        }
    }
    return std::move(url_);
}

std::expected<void, std::string> BasicParser::step(char32_t c) {
    switch (state_) {
    case State::SchemeStart:
        if (is_alpha(c)) {
            buffer_.push_back(to_lower(c));
            state_ = State::Scheme;
        } else {
            state_ = State::NoScheme;
            --pointer_;
        }
        return {};
    case State::Scheme:
        return scheme(c);
    case State::NoScheme:
        return no_scheme(c);
    case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with(U'/')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
            ++pointer_;
        } else {
            state_ = State::Relative;
            --pointer_;
        }
        return {};
    case State::PathOrAuthority:
        if (c == '/') {
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return {};
    case State::Relative:
        relative(c);
        return {};
    case State::RelativeSlash:
        relative_slash(c);
        return {};
    case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with(U'/')) {
            ++pointer_;
        } else {
            --pointer_;
        }
        return {};
    case State::SpecialAuthorityIgnoreSlashes:
        // Any run of slashes and backslashes is swallowed; the first other code point is reread by
        // Authority.
        if (c != '/' && c != '\\') {
            state_ = State::Authority;
            --pointer_;
        }
        return {};
    case State::Authority:
        return authority(c);
    case State::Host:
        return host(c);
    case State::Port:
        return port(c);
    case State::File:
        file(c);
        return {};
    case State::FileSlash:
        file_slash(c);
        return {};
    case State::FileHost:
        return file_host(c);
    case State::PathStart:
        path_start(c);
        return {};
    case State::Path:
        path(c);
        return {};
    case State::OpaquePath:
        opaque_path(c);
        return {};
    case State::Query:
        query(c);
        return {};
    case State::Fragment:
        if (c != eof) {
            append_encoded(*url_.fragment_, c, EncodeSet::Fragment);
        }
        return {};
    }
    return {};
}

// Letters are lowercased, so "HTTP:" yields "http". A code point that cannot be in a scheme, seen
// before ':', means there is no scheme, and pointer_ = -1 restarts at the first code point.
std::expected<void, std::string> BasicParser::scheme(char32_t c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(to_lower(c));
        return {};
    }
    if (c != ':') {
        buffer_.clear();
        state_ = State::NoScheme;
        pointer_ = -1;
        return {};
    }
    set_scheme(base::code_points_to_utf8(buffer_));
    buffer_.clear();
    if (url_.scheme_ == "file") {
        state_ = State::File;
    } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
        state_ = State::SpecialRelativeOrAuthority;
    } else if (special()) {
        state_ = State::SpecialAuthoritySlashes;
    } else if (remaining().starts_with(U'/')) {
        state_ = State::PathOrAuthority;
        ++pointer_;
    } else {
        url_.opaque_path_ = std::string{};
        state_ = State::OpaquePath;
    }
    return {};
}

std::expected<void, std::string> BasicParser::no_scheme(char32_t c) {
    // With an opaque-path base only "#..." can resolve: it keeps the base's scheme, path and query
    // and replaces the fragment, and the '#' is consumed rather than reread.
    if (!base_ || (base_->has_opaque_path() && c != '#')) {
        return std::unexpected("missing scheme");
    }
    if (base_->has_opaque_path()) {
        set_scheme(base_->scheme_);
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    } else {
        state_ = base_->scheme_ != "file" ? State::Relative : State::File;
        --pointer_;
    }
    return {};
}

void BasicParser::relative(char32_t c) {
    set_scheme(base_->scheme_);
    if (c == '/' || special_backslash(c)) {
        state_ = State::RelativeSlash;
        return;
    }
    // Everything but the scheme is copied from the base, so '?' gives a new query on the base path
    // and eof copies the base without its fragment.
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
        url_.query_ = std::string{};
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    } else if (c != eof) {
        // Other code points start a sibling path: base path /a/b and input "c" drop "b", and Path
        // appends "c", giving /a/c.
        url_.query_.reset();
        url_.shorten_path();
        state_ = State::Path;
        --pointer_;
    }
}

void BasicParser::relative_slash(char32_t c) {
    if (special() && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        state_ = State::Authority;
    } else {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
        state_ = State::Path;
        --pointer_;
    }
}

std::expected<void, std::string> BasicParser::authority(char32_t c) {
    if (c == '@') {
        if (at_sign_seen_) {
            // A second '@' means the earlier one was part of the credentials, so it comes back as
            // "%40": "a@b@h" gives username "a%40b".
            buffer_.insert(0, U"%40");
        }
        at_sign_seen_ = true;
        for (char32_t cp : buffer_) {
            if (cp == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_encoded(password_token_seen_ ? url_.password_ : url_.username_, cp, EncodeSet::Userinfo);
        }
        buffer_.clear();
    } else if (c == eof || c == '/' || c == '?' || c == '#' || special_backslash(c)) {
        if (at_sign_seen_ && buffer_.empty()) {
            return std::unexpected("missing host after credentials");
        }
        // Rewinds so that, after the loop's increment, Host starts just past the last '@': with
        // buffer "h:1" and c at p, pointer_ becomes p-4 and Host resumes at p-3.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::Host;
    } else {
        buffer_.push_back(c);
    }
    return {};
}

std::expected<void, std::string> BasicParser::host(char32_t c) {
    // inside_brackets_ keeps the colons of "[::1]:80" from being taken as the port separator.
    if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) {
            return std::unexpected("missing host");
        }
        auto parsed = parse_host(base::code_points_to_utf8(buffer_), !special());
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        url_.host_ = std::move(*parsed);
        buffer_.clear();
        state_ = State::Port;
    } else if (c == eof || c == '/' || c == '?' || c == '#' || special_backslash(c)) {
        --pointer_;
        if (special() && buffer_.empty()) {
            return std::unexpected("missing host");
        }
        auto parsed = parse_host(base::code_points_to_utf8(buffer_), !special());
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        url_.host_ = std::move(*parsed);
        buffer_.clear();
        state_ = State::PathStart;
    } else {
        if (c == '[') {
            inside_brackets_ = true;
        } else if (c == ']') {
            inside_brackets_ = false;
        }
        buffer_.push_back(c);
    }
    return {};
}

std::expected<void, std::string> BasicParser::port(char32_t c) {
    if (is_digit(c)) {
        buffer_.push_back(c);
        return {};
    }
    if (c != eof && c != '/' && c != '?' && c != '#' && !special_backslash(c)) {
        return std::unexpected("invalid port");
    }
    if (!buffer_.empty()) {
        std::uint32_t value = 0;
        // The value is checked after each digit, so "65536" fails at its fifth digit.
        for (char32_t d : buffer_) {
            value = value * 10 + (d - '0');
            if (value > 65535) {
                return std::unexpected("invalid port");
            }
        }
        const auto port = static_cast<std::uint16_t>(value);
        url_.port_ = default_port(url_.scheme_) == port ? std::nullopt : std::optional<std::uint16_t>(port);
        buffer_.clear();
    }
    state_ = State::PathStart;
    --pointer_;
    return {};
}

} // namespace detail

std::expected<Url, std::string> parse(std::string_view input, const Url* base) {
    detail::BasicParser parser(detail::prepare_input(input), base);
    return parser.run();
}

} // namespace orvane::url
