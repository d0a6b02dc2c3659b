#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::framework {

// Limits on what a page may send in one message. The page runtime refuses a larger message before it leaves the page;
// the program refuses one that comes anyway before reading it.
inline constexpr std::size_t kMaxMessageBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxCommandLength = 256;
inline constexpr int kMaxJsonDepth = 256;

// One invoke from the page runtime: {"callback": id, "cmd": text, "payload": object, "bytes": bool?}.
struct RuntimeMessage {
    std::string cmd;
    std::uint64_t callback = 0;
    Json payload = Json::object();
    bool bytes_payload = false;
};

// The callback id of a message that fails later checks, so the page can still be answered.
struct MessageError {
    std::string text;
    std::optional<std::uint64_t> callback;
};

std::expected<RuntimeMessage, MessageError> decode_runtime_message(std::string_view text);

// The refusal of a message longer than kMaxMessageBytes that begins with `head` (only its first kMessageHeadLength
// bytes are read): it names the bound, and carries the call's id when the head names the call, so that the page's
// call is answered.
MessageError oversize_message(std::string_view head);
// A message refused for `why` before it was read, answerable the same way.
MessageError refused_message(std::string_view head, std::string why);
// A message as the page runtime sends it, with "%", quotes, backslashes and control characters written as %XX, back
// as it was. Any other "%" stays as it is.
std::string unescape_message(std::string text);
// The text of that refusal, as the page runtime gives it too.
std::string oversize_text();
// How much of a message's start `oversize_message` reads.
inline constexpr std::size_t kMessageHeadLength = kMaxCommandLength + 64;

// Parses JSON without exceptions and refuses nesting deeper than kMaxJsonDepth.
std::expected<Json, std::string> parse_json_limited(std::string_view text);

} // namespace orvane::framework
