/*
 * Builds the framed message a second start sends to the running copy. Byte strings are first
 * decoded to UTF-16 by utf16_from_local. The body is then written big-endian: magic, argument
 * count, each argument, working directory and token. Finally the body's length is put in front.
 */
#include "launcher/hand_over_message.hpp"

#include "base/utf8.hpp"

namespace orvane::launcher {
namespace {

constexpr std::uint32_t hand_over_magic = 0x4f52564e; // "ORVN"
constexpr char16_t replacement = 0xfffd;

// Writes the most significant byte first: 0x00000010 becomes 00 00 00 10.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void put_string(std::string& out, std::u16string_view text) {
    // The length counts bytes, not units, so "ab" is written as 00 00 00 04 00 61 00 62.
    put_u32(out, static_cast<std::uint32_t>(text.size() * 2));
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xff));
    }
}

} // namespace

std::u16string utf16_from_local(std::string_view bytes) {
    if (bytes.starts_with("\xef\xbb\xbf")) {
        bytes.remove_prefix(3);
    }
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit, so this reserve is an upper bound.
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto [code, length, valid] = base::decode_utf8_at(bytes, at);
        // Qt replaces byte by byte, not by maximal subpart.
        if (!valid) {
            out.push_back(replacement);
            ++at;
            continue;
        }
        // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D =
        // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        at += length;
    }
    return out;
}

std::string hand_over_message(const std::vector<std::string>& args, std::string_view cwd,
                              std::string_view activation_token) {
    std::vector<std::u16string> texts;
    texts.reserve(args.size());
    for (const auto& arg : args) {
        texts.push_back(utf16_from_local(arg));
    }
    return hand_over_message(texts, utf16_from_local(cwd), utf16_from_local(activation_token));
}

std::string hand_over_message(const std::vector<std::u16string>& args, std::u16string_view cwd,
                              std::u16string_view activation_token) {
    std::string body;
    put_u32(body, hand_over_magic);
    put_u32(body, static_cast<std::uint32_t>(args.size()));
    for (const auto& arg : args) {
        put_string(body, arg);
    }
    put_string(body, cwd);
    put_string(body, activation_token);
    std::string frame;
    // The length covers only the body, not the four length bytes themselves.
    put_u32(frame, static_cast<std::uint32_t>(body.size()));
    return frame + body;
}

} // namespace orvane::launcher
