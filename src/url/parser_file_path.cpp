/*
 * Handles the file scheme and the path, query and opaque-path states of BasicParser, working on
 * the shared pointer_, buffer_, segment_ and url_. Path segments are percent-encoded into segment_
 * and pushed onto url_.path_ at each separator, with "." and ".." segments resolved there and
 * then. Windows drive letters are recognised so that relative file references and ".." keep a
 * drive letter at the root.
 */
#include "base/utf8_text.hpp"
#include "url/basic_parser.hpp"

namespace orvane::url {

namespace detail {

namespace {

bool is_windows_drive_letter(std::u32string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// True for "C:/x" or "c|", but not for "C:x", where the letter is followed by something other than
// a separator.
bool starts_with_windows_drive_letter(std::u32string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
        return false;
    }
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool is_single_dot(std::string_view s) {
    return s == "." || ascii_iequals(s, "%2e");
}

// Percent-encoded dots count in any case, so ".%2E" and "%2e." are both "..".
bool is_double_dot(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

// Decoding comes first so that a tab between the bytes of one character splits it, as it would in a decoded string.
} // namespace

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

void BasicParser::file(char32_t c) {
    set_scheme("file");
    url_.host_ = Host{Host::Empty{}};
    // The host starts out empty and is replaced when a file base exists.
    if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
        return;
    }
    if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
            url_.query_ = std::string{};
            state_ = State::Query;
            return;
        }
        if (c == '#') {
            url_.fragment_ = std::string{};
            state_ = State::Fragment;
            return;
        }
        if (c != eof) {
            url_.query_.reset();
            // A reference starting with a drive letter replaces the base path entirely; any other
            // keeps the base path up to its last segment.
            if (!starts_with_windows_drive_letter(from_pointer())) {
                url_.shorten_path();
            } else {
                url_.path_.clear();
            }
            state_ = State::Path;
            --pointer_;
        }
        return;
    }
    state_ = State::Path;
    --pointer_;
}

void BasicParser::file_slash(char32_t c) {
    if (c == '/' || c == '\\') {
        state_ = State::FileHost;
        return;
    }
    if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_.front())) {
            url_.path_.push_back(base_->path_.front());
        }
    }
    state_ = State::Path;
    --pointer_;
}

std::expected<void, std::string> BasicParser::file_host(char32_t c) {
    if (c != eof && c != '/' && c != '\\' && c != '?' && c != '#') {
        buffer_.push_back(c);
        return {};
    }
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
        // The drive letter stays in the buffer and becomes the first path segment.
        segment_ = base::code_points_to_utf8(buffer_);
        buffer_.clear();
        state_ = State::Path;
        return {};
    }
    if (buffer_.empty()) {
        url_.host_ = Host{Host::Empty{}};
        state_ = State::PathStart;
        return {};
    }
    auto parsed = parse_host(base::code_points_to_utf8(buffer_), !special());
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    if (const auto* domain = std::get_if<Host::Domain>(&parsed->value); domain && domain->name == "localhost") {
        parsed = Host{Host::Empty{}};
    }
    url_.host_ = std::move(*parsed);
    buffer_.clear();
    state_ = State::PathStart;
    return {};
}

void BasicParser::path_start(char32_t c) {
    if (special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') {
            --pointer_;
        }
    } else if (c == '?') {
        url_.query_ = std::string{};
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    } else if (c != eof) {
        state_ = State::Path;
        if (c != '/') {
            --pointer_;
        }
    }
}

void BasicParser::path(char32_t c) {
    const bool slash = c == '/' || special_backslash(c);
    if (!(c == eof || slash || c == '?' || c == '#')) {
        append_encoded(segment_, c, EncodeSet::Path);
        return;
    }
    // ".." at the end adds an empty segment, so "/a/.." becomes "/", with the same path as
    // "/a/../".
    if (is_double_dot(segment_)) {
        url_.shorten_path();
        if (!slash) {
            url_.path_.emplace_back();
        }
    } else if (is_single_dot(segment_)) {
        if (!slash) {
            url_.path_.emplace_back();
        }
    } else {
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(segment_)) {
            segment_[1] = ':';
        }
        url_.path_.push_back(std::move(segment_));
    }
    segment_.clear();
    if (c == '?') {
        url_.query_ = std::string{};
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    }
}

void BasicParser::opaque_path(char32_t c) {
    if (c == '?' || c == '#') {
        // Trailing spaces would not survive a round trip once the query or fragment is dropped.
        auto& path = *url_.opaque_path_;
        // If the path is all spaces, npos + 1 wraps to 0 and the whole path is erased.
        path.erase(path.find_last_not_of(' ') + 1);
    }
    if (c == '?') {
        url_.query_ = std::string{};
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    } else if (c != eof) {
        append_encoded(*url_.opaque_path_, c, EncodeSet::C0Control);
    }
}

void BasicParser::query(char32_t c) {
    if (c == '#') {
        url_.fragment_ = std::string{};
        state_ = State::Fragment;
    } else if (c != eof) {
        append_encoded(*url_.query_, c, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
}

} // namespace detail

void Url::shorten_path() {
    if (scheme_ == "file" && path_.size() == 1 && detail::is_normalized_windows_drive_letter(path_.front())) {
        return;
    }
    if (!path_.empty()) {
        path_.pop_back();
    }
}

} // namespace orvane::url
