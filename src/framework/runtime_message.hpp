#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::framework {

// Limits on what a page may send in one message.
inline constexpr std::size_t kMaxMessageBytes = 64u * 1024u * 1024u;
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

// Parses JSON without exceptions and refuses nesting deeper than kMaxJsonDepth.
std::expected<Json, std::string> parse_json_limited(std::string_view text);

} // namespace orvane::framework
