/*
 * Decodes the JSON messages a page's runtime sends into a callback id, a command name, a payload
 * and a bytes flag. Size and nesting are checked before the full parse. When a message is refused
 * or its body cannot be parsed, the head is read on its own. Where a callback id can be recovered
 * that way, the error carries it so the page can be answered.
 */
#include "framework/runtime_message.hpp"

#include "base/ascii.hpp"

namespace orvane::framework {

namespace {

// nlohmann's parser recurses per nesting level; a hostile page could exhaust the stack.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    // A light scan over the raw text. Brackets inside strings are skipped, escaped quotes
    // included, and only openings are checked against the limit, so the text is scanned once
    // before nlohmann recurses over it.
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The runtime writes {"callback":<id>,"cmd":<name>,"payload":...}. When the whole message does not parse (an
// argument holding a lone surrogate, or nested too deeply), its head still names the call, so the page gets an
// answer instead of a promise that never settles.
struct Head {
    std::uint64_t callback;
    std::string cmd;
};

std::optional<Head> read_head(std::string_view text) {
    // Relies on the runtime writing callback and cmd before payload, within the first
    // kMessageHeadLength characters. For {"callback":7,"cmd":"greet","payload":... the text up to
    // the payload key, closed with "}", becomes {"callback":7,"cmd":"greet"}.
    const auto end = text.find(",\"payload\":");
    if (end == std::string_view::npos || end > kMessageHeadLength) {
        return std::nullopt;
    }
    // Parsed without exceptions; a discarded value is not an object, so it gives no head.
    const Json head = Json::parse(std::string(text.substr(0, end)) + "}", nullptr, false);
    if (!head.is_object()) {
        return std::nullopt;
    }
    const auto callback = head.find("callback");
    const auto cmd = head.find("cmd");
    if (callback == head.end() || !callback->is_number_unsigned() || cmd == head.end() || !cmd->is_string()) {
        return std::nullopt;
    }
    return Head{callback->get<std::uint64_t>(), cmd->get<std::string>()};
}

std::optional<MessageError> unreadable_arguments(std::string_view text, const std::string& why) {
    const auto head = read_head(text);
    if (!head) {
        return std::nullopt;
    }
    return MessageError{"invalid args for command `" + head->cmd + "`: " + why, head->callback};
}

} // namespace

std::expected<Json, std::string> parse_json_limited(std::string_view text) {
    if (!nesting_within_limit(text)) {
        return std::unexpected("message nested too deeply");
    }
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::unexpected("message is not valid JSON");
    }
    return value;
}

std::string unescape_message(std::string text) {
    std::size_t out = 0;
    // Percent-decoding in place: out never passes in, so each write lands on a character already
    // read. "a%20b" becomes "a b", and a "%" not followed by two hex digits is kept as it is.
    for (std::size_t in = 0; in < text.size(); ++in, ++out) {
        int high = -1;
        int low = -1;
        if (text[in] == '%' && in + 2 < text.size() && (high = base::hex_value(text[in + 1])) >= 0 &&
            (low = base::hex_value(text[in + 2])) >= 0) {
            text[out] = static_cast<char>(high * 16 + low);
            in += 2;
        } else {
            text[out] = text[in];
        }
    }
    text.resize(out);
    return text;
}

std::string oversize_text() {
    // Integer division rounds the MiB figure down.
    return "message too large: a page may send at most " + std::to_string(kMaxMessageBytes / (1024 * 1024)) + " MiB (" +
           std::to_string(kMaxMessageBytes) + " bytes) in one message";
}

MessageError refused_message(std::string_view head, std::string why) {
    // Only the head is read, so the cost does not grow with an oversize message.
    const auto call = read_head(head.substr(0, kMessageHeadLength));
    if (!call) {
        return MessageError{std::move(why), std::nullopt};
    }
    return MessageError{"the call to `" + call->cmd + "` was refused: " + why, call->callback};
}

MessageError oversize_message(std::string_view head) {
    return refused_message(head, oversize_text());
}

std::expected<RuntimeMessage, MessageError> decode_runtime_message(std::string_view text) {
    // Checked before parsing so an oversize message is never parsed, while its head can still name
    // the callback.
    if (text.size() > kMaxMessageBytes) {
        return std::unexpected(oversize_message(text));
    }
    auto parsed = parse_json_limited(text);
    if (!parsed) {
        if (auto answerable = unreadable_arguments(text, parsed.error())) {
            return std::unexpected(*answerable);
        }
        return std::unexpected(MessageError{parsed.error(), std::nullopt});
    }
    const Json& root = *parsed;
    if (!root.is_object()) {
        return std::unexpected(MessageError{"message is not a JSON object", std::nullopt});
    }
    RuntimeMessage message;
    const auto callback = root.find("callback");
    if (callback == root.end() || !callback->is_number_unsigned()) {
        return std::unexpected(MessageError{"message has no callback id", std::nullopt});
    }
    message.callback = callback->get<std::uint64_t>();
    const auto cmd = root.find("cmd");
    if (cmd == root.end() || !cmd->is_string()) {
        // From here on the callback is known, so each refusal can be answered.
        return std::unexpected(MessageError{"message has no command name", message.callback});
    }
    message.cmd = cmd->get<std::string>();
    if (message.cmd.empty() || message.cmd.size() > kMaxCommandLength) {
        return std::unexpected(MessageError{"invalid command name", message.callback});
    }
    const auto bytes = root.find("bytes");
    message.bytes_payload = bytes != root.end() && bytes->is_boolean() && bytes->get<bool>();
    const auto payload = root.find("payload");
    // A missing or null payload becomes null for a bytes message and an empty object otherwise. A
    // bytes message may carry any JSON value, while other messages must send an object.
    if (payload == root.end() || payload->is_null()) {
        message.payload = message.bytes_payload ? Json() : Json::object();
    } else if (payload->is_object() || message.bytes_payload) {
        message.payload = *payload;
    } else {
        return std::unexpected(MessageError{"command arguments must be a JSON object", message.callback});
    }
    return message;
}

} // namespace orvane::framework
