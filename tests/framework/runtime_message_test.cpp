/*
 * Tests decode_runtime_message, which turns the text a page sends into a command name, a callback
 * id, a JSON payload and a bytes flag, or else into an error whose callback is set only when the
 * message got far enough to be answered. Plain successes check the defaults, a parameterised table
 * lists rejections with their exact texts, and the size bound is checked at and one byte past
 * kMaxMessageBytes, where oversize_message must reach the same answer from the first
 * kMessageHeadLength bytes alone. The last test covers unescape_message, which undoes the page
 * runtime's %XX escaping.
 */
#include "framework/runtime_message.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw = orvane::framework;

namespace {

TEST(RuntimeMessage, DecodesCommandCallbackAndArguments) {
    // The callback is compared with 7u, an unsigned value, and bytes_payload stays false when the
    // message has no "bytes" key.
    const auto message = fw::decode_runtime_message(R"({"cmd":"bridge_start","callback":7,"payload":{"baseUrl":"x"}})");
    ASSERT_TRUE(message.has_value()) << message.error().text;
    EXPECT_EQ(message->cmd, "bridge_start");
    EXPECT_EQ(message->callback, 7u);
    EXPECT_EQ(message->payload, (fw::Json{{"baseUrl", "x"}}));
    EXPECT_FALSE(message->bytes_payload);
}

TEST(RuntimeMessage, MissingArgumentsAreAnEmptyObjectAndBytesStayRaw) {
    // An absent payload and a JSON null both become an empty object, so a handler can look up keys
    // without checking the type first.
    EXPECT_EQ(fw::decode_runtime_message(R"({"cmd":"a","callback":1})")->payload, fw::Json::object());
    EXPECT_EQ(fw::decode_runtime_message(R"({"cmd":"a","callback":1,"payload":null})")->payload, fw::Json::object());
    // With "bytes":true an array payload is kept as sent; the array_arguments row below shows the
    // same kind of array refused when the flag is absent.
    const auto bytes = fw::decode_runtime_message(R"({"cmd":"a","callback":1,"payload":[1,2],"bytes":true})");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->bytes_payload);
    EXPECT_EQ(bytes->payload, fw::Json::array({1, 2}));
}

// One malformed input: the exact error text it must produce and whether that error carries a
// callback id, that is, whether the page can be answered.
struct Bad {
    const char* name;
    std::string text;
    std::string error;
    bool answerable;
};

class Malformed : public ::testing::TestWithParam<Bad> {};

TEST_P(Malformed, IsRejectedWithAReason) {
    const auto message = fw::decode_runtime_message(GetParam().text);
    ASSERT_FALSE(message.has_value());
    EXPECT_EQ(message.error().text, GetParam().error);
    // A callback is present only when a valid one was read before the fault: non-JSON text, a
    // non-object, or a missing or negative id give none, while a bad command or payload after a
    // valid id keeps it.
    EXPECT_EQ(message.error().callback.has_value(), GetParam().answerable);
}

// deep_nesting has no callback because the whole text is one array, while deep_argument keeps
// callback 5 because its 300 brackets sit inside the payload, and its text is prefixed with the
// command name; a 300-character name is refused like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Messages, Malformed,
    ::testing::Values(
        Bad{"not_json", "not json", "message is not valid JSON", false},
        Bad{"truncated", R"({"cmd":"a","callback":1)", "message is not valid JSON", false},
        Bad{"array", "[1,2]", "message is not a JSON object", false},
        Bad{"no_callback", R"({"cmd":"a"})", "message has no callback id", false},
        Bad{"negative_callback", R"({"cmd":"a","callback":-1})", "message has no callback id", false},
        Bad{"numeric_command", R"({"cmd":5,"callback":3})", "message has no command name", true},
        Bad{"empty_command", R"({"cmd":"","callback":3})", "invalid command name", true},
        Bad{"huge_command", R"({"cmd":")" + std::string(300, 'a') + R"(","callback":3})", "invalid command name", true},
        Bad{"string_arguments", R"({"cmd":"a","callback":3,"payload":"x"})", "command arguments must be a JSON object",
            true},
        Bad{"array_arguments", R"({"cmd":"a","callback":3,"payload":[1]})", "command arguments must be a JSON object",
            true},
        Bad{"deep_nesting", std::string(100000, '[') + std::string(100000, ']'), "message nested too deeply", false},
        Bad{"lone_surrogate_argument", R"({"callback":4,"cmd":"auth_store_set","payload":{"value":"\ud800"}})",
            "invalid args for command `auth_store_set`: message is not valid JSON", true},
        Bad{"deep_argument",
            R"({"callback":5,"cmd":"a","payload":)" + std::string(300, '[') + std::string(300, ']') + "}",
            "invalid args for command `a`: message nested too deeply", true}),
    [](const auto& info) { return std::string(info.param.name); });

// kHead opens a string value inside the payload, so every byte between kHead and kTail becomes
// that string's content; kTail closes the string, the payload and the message.
constexpr std::string_view kHead = R"({"callback":9,"cmd":"c","payload":{"x":")";
constexpr std::string_view kTail = R"("}})";

// A message of exactly `size` bytes: `head`, a run of "a" and `kTail`.
std::string message_of_size(std::size_t size, std::string_view head = kHead) {
    // Precondition: size must be at least head.size() + kTail.size(), since the filler length is
    // an unsigned difference.
    return std::string(head) + std::string(size - head.size() - kTail.size(), 'a') + std::string(kTail);
}

// Built inside the test: values this large among a table's rows would be made at every start of the binary.
TEST(RuntimeMessage, TheBoundIsReadAndOneByteMoreIsRefusedUnread) {
    // oversize_text takes no message, so the same refusal text is used whatever was sent.
    const std::string refusal = "message too large: a page may send at most 16 MiB (16777216 bytes) in one message";
    EXPECT_EQ(fw::oversize_text(), refusal);

    // Exactly kMaxMessageBytes bytes are accepted in full: the string x holds every byte that is
    // neither head nor tail.
    const auto at_bound = fw::decode_runtime_message(message_of_size(fw::kMaxMessageBytes));
    ASSERT_TRUE(at_bound.has_value()) << at_bound.error().text;
    EXPECT_EQ(at_bound->payload["x"].get_ref<const std::string&>().size(),
              fw::kMaxMessageBytes - kHead.size() - kTail.size());

    // Over the bound: refused before it is parsed, so even invalid JSON gets the same answer; the head names the
    // call when it can.
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::uint64_t> callback;
        std::string error;
    };
    // The first case names call 9 to `c` because both keys lie in the head; trailing "]]]" makes
    // the second invalid JSON yet changes nothing, since only the head is read; a head starting
    // with the payload, or one whose command name alone fills kMessageHeadLength so its closing
    // quote falls outside, cannot name the call and gets the bare refusal.
    const std::vector<Case> cases = {
        {"head names the call", message_of_size(fw::kMaxMessageBytes + 1), 9,
         "the call to `c` was refused: " + refusal},
        {"arguments unreadable past the head", message_of_size(fw::kMaxMessageBytes + 1) + "]]]", 9,
         "the call to `c` was refused: " + refusal},
        {"no head", std::string(fw::kMaxMessageBytes + 1, ' '), std::nullopt, refusal},
        {"arguments before the name", message_of_size(fw::kMaxMessageBytes + 1, R"({"payload":{"x":")"), std::nullopt,
         refusal},
        {"head longer than what is read",
         message_of_size(fw::kMaxMessageBytes + 1, R"({"callback":9,"cmd":")" +
                                                       std::string(fw::kMessageHeadLength, 'c') +
                                                       R"(","payload":{"x":")"),
         std::nullopt, refusal},
    };
    for (const auto& c : cases) {
        const auto message = fw::decode_runtime_message(c.text);
        ASSERT_FALSE(message.has_value()) << c.name;
        EXPECT_EQ(message.error().text, c.error) << c.name;
        EXPECT_EQ(message.error().callback, c.callback) << c.name;
        // The program refuses a message this long by its head alone, before converting the rest.
        const auto by_head = fw::oversize_message(std::string_view(c.text).substr(0, fw::kMessageHeadLength));
        EXPECT_EQ(by_head.text, c.error) << c.name;
        EXPECT_EQ(by_head.callback, c.callback) << c.name;
    }
}

TEST(RuntimeMessage, BracketsInsideStringsDoNotCountAsNesting) {
    // Counted as nesting, these 1000 brackets would pass the depth limit that deep_argument shows
    // 300 already exceed; inside a string they are plain text.
    const std::string text = R"({"cmd":"a","callback":1,"payload":{"t":")" + std::string(1000, '[') + R"("}})";
    EXPECT_TRUE(fw::decode_runtime_message(text).has_value());
}

} // namespace

namespace {

// The page runtime writes "%", quotes, backslashes and control characters as %XX (lower-case hex digits); every
// other "%" is the page's own text.
TEST(RuntimeMessage, EscapedMessagesReadBackAsSent) {
    // Lower-case escapes decode, %25 giving back a literal "%", and upper-case ones decode too; a
    // "%" not followed by two hex digits ("100%", "%4", "%zz%2") stays as it is, so "%%41" keeps
    // the first "%" and turns %41 into "A". %5c yields a backslash but the following u00e9 stays
    // literal, %00 yields an embedded NUL, and non-ASCII bytes pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"%7b%22a%22%3a%225%25%22%7d", R"({"a":"5%"})"},
        {"%7B%22A%22%7D", R"({"A"})"},
        {R"(a%5cu00e9b)", R"(a\u00e9b)"},
        {"tab%09nul%00del%7f", std::string("tab\tnul") + '\0' + "del\x7f"},
        {"\xc3\xa9%22\xf0\x9f\x98\x80", "\xc3\xa9\"\xf0\x9f\x98\x80"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%2", "%zz%2"},
        {"%%41", "%A"},
    };
    for (const auto& [sent, read] : cases) {
        EXPECT_EQ(fw::unescape_message(sent), read) << sent;
    }
}

} // namespace
