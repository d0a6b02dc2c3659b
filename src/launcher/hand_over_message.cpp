#include "launcher/hand_over_message.hpp"

namespace orvane::launcher {
namespace {

constexpr std::uint32_t hand_over_magic = 0x4f52564e; // "ORVN"
constexpr char16_t replacement = 0xfffd;

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void put_string(std::string& out, std::u16string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size() * 2));
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xff));
    }
}

// The code point of the well-formed sequence at `at` and its length, or length 0.
std::pair<char32_t, std::size_t> decode_one(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, code = lead & 0x1f, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, code = lead & 0x0f, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return {0, 0};
    }
    if (at + length > bytes.size()) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return {0, 0};
        }
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return {0, 0};
    }
    return {code, length};
}

} // namespace

std::u16string utf16_from_local(std::string_view bytes) {
    if (bytes.starts_with("\xef\xbb\xbf")) {
        bytes.remove_prefix(3);
    }
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto [code, length] = decode_one(bytes, at);
        if (length == 0) {
            out.push_back(replacement);
            ++at;
            continue;
        }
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
    put_u32(frame, static_cast<std::uint32_t>(body.size()));
    return frame + body;
}

} // namespace orvane::launcher
