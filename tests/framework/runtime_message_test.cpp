#include "framework/runtime_message.hpp"

#include <gtest/gtest.h>
#include <string>

namespace fw = orvane::framework;

namespace {

TEST(RuntimeMessage, DecodesCommandCallbackAndArguments) {
    const auto message = fw::decode_runtime_message(R"({"cmd":"bridge_start","callback":7,"payload":{"baseUrl":"x"}})");
    ASSERT_TRUE(message.has_value()) << message.error().text;
    EXPECT_EQ(message->cmd, "bridge_start");
    EXPECT_EQ(message->callback, 7u);
    EXPECT_EQ(message->payload, (fw::Json{{"baseUrl", "x"}}));
    EXPECT_FALSE(message->bytes_payload);
}

TEST(RuntimeMessage, MissingArgumentsAreAnEmptyObjectAndBytesStayRaw) {
    EXPECT_EQ(fw::decode_runtime_message(R"({"cmd":"a","callback":1})")->payload, fw::Json::object());
    EXPECT_EQ(fw::decode_runtime_message(R"({"cmd":"a","callback":1,"payload":null})")->payload, fw::Json::object());
    const auto bytes = fw::decode_runtime_message(R"({"cmd":"a","callback":1,"payload":[1,2],"bytes":true})");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->bytes_payload);
    EXPECT_EQ(bytes->payload, fw::Json::array({1, 2}));
}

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
    EXPECT_EQ(message.error().callback.has_value(), GetParam().answerable);
}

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
        Bad{"deep_argument", R"({"callback":5,"cmd":"a","payload":)" + std::string(300, '[') + std::string(300, ']') + "}",
            "invalid args for command `a`: message nested too deeply", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Built inside the test: a value this large among the table's rows would be made at every start of the binary.
TEST(RuntimeMessage, TooLargeIsRejectedUnanswered) {
    const auto message = fw::decode_runtime_message(std::string(fw::kMaxMessageBytes + 1, ' '));
    ASSERT_FALSE(message.has_value());
    EXPECT_EQ(message.error().text, "message too large");
    EXPECT_FALSE(message.error().callback.has_value());
}

TEST(RuntimeMessage, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string text = R"({"cmd":"a","callback":1,"payload":{"t":")" + std::string(1000, '[') + R"("}})";
    EXPECT_TRUE(fw::decode_runtime_message(text).has_value());
}

} // namespace
