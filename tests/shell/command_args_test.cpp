/*
 * Tests how CommandArgs reads one string or a list of strings from a command's JSON arguments.
 * Each error starts with "invalid args `key` for command `name`: ", followed by a missing-key,
 * wrong-type, bytes-payload or invalid-text reason. Type errors name the JSON kind found and, for
 * scalars, quote the value. describe_json_value keeps long values short.
 */
#include "shell/command_args.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

using nlohmann::json;

// bytes marks the call as having sent a bytes payload instead of JSON. The string read must then
// fail, whatever args holds.
struct StringArgCase {
    const char* name;
    json args;
    bool bytes;
    std::string expected; // the value, or the error text when `error`
    bool error;
};

class StringArgTest : public testing::TestWithParam<StringArgCase> {};

TEST_P(StringArgTest, Reads) {
    const auto& c = GetParam();
    const CommandArgs args{"auth_store_set", c.args, c.bytes};
    const auto value = args.string("value");
    if (c.error) {
        // gtest builds the message only when the assertion fails, which here means a value is
        // present, so *value has something to print.
        ASSERT_FALSE(value.has_value()) << *value;
        EXPECT_EQ(value.error(), c.expected);
    } else {
        ASSERT_TRUE(value.has_value()) << value.error();
        EXPECT_EQ(*value, c.expected);
    }
}

// Common start of every expected error for key `value` of auth_store_set.
const std::string prefix = "invalid args `value` for command `auth_store_set`: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, StringArgTest,
    testing::Values(
        StringArgCase{"string", json{{"value", "abc"}}, false, "abc", false},
        StringArgCase{"empty_string", json{{"value", ""}}, false, "", false},
        StringArgCase{"extra_keys_ignored", json{{"value", "v"}, {"other", 1}}, false, "v", false},
        StringArgCase{"missing", json::object(), false, prefix + "command auth_store_set missing required key value",
                      true},
        StringArgCase{"key_case_matters", json{{"Value", "v"}}, false,
                      prefix + "command auth_store_set missing required key value", true},
        StringArgCase{"null", json{{"value", nullptr}}, false, prefix + "invalid type: null, expected a string", true},
        StringArgCase{"integer", json{{"value", 5}}, false, prefix + "invalid type: integer `5`, expected a string",
                      true},
        StringArgCase{"float", json{{"value", 1.5}}, false,
                      prefix + "invalid type: floating point `1.5`, expected a string", true},
        StringArgCase{"boolean", json{{"value", true}}, false,
                      prefix + "invalid type: boolean `true`, expected a string", true},
        StringArgCase{"array", json{{"value", json::array({"a"})}}, false,
                      prefix + "invalid type: sequence, expected a string", true},
        StringArgCase{"object", json{{"value", json::object()}}, false, prefix + "invalid type: map, expected a string",
                      true},
        StringArgCase{"bytes_payload", json(), true,
                      prefix + "command auth_store_set expected a value for key value but the IPC call used a bytes "
                               "payload",
                      true},
        StringArgCase{"not_an_object", json::array(), false,
                      prefix + "command auth_store_set missing required key value", true},
        StringArgCase{"encoded_lone_surrogate", json{{"value", "a\xED\xA0\x80"}}, false,
                      prefix + "invalid unicode code point: a lone surrogate in a string", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty strings inside the list are kept, and an empty array gives an empty vector, not an error.
TEST(StringListArgTest, ReadsArrayOfStrings) {
    const json args{{"allowedTargets", json::array({"http://localhost:8080", ""})}};
    const auto list = CommandArgs("bridge_start", args).string_list("allowedTargets");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"http://localhost:8080", ""}));
    const json empty{{"allowedTargets", json::array()}};
    EXPECT_EQ(CommandArgs("bridge_start", empty).string_list("allowedTargets"), std::vector<std::string>{});
}

// A single string is not turned into a one-item list. In a mixed array, the first non-string
// element is reported with its value, and a null counts as a missing sequence.
TEST(StringListArgTest, RefusesOneStringAndMixedArrays) {
    const std::string prefix = "invalid args `allowedTargets` for command `bridge_start`: ";
    const json one{{"allowedTargets", "http://localhost:8080"}};
    EXPECT_EQ(CommandArgs("bridge_start", one).string_list("allowedTargets").error(),
              prefix + "invalid type: string \"http://localhost:8080\", expected a sequence");
    const json mixed{{"allowedTargets", json::array({"a", 1})}};
    EXPECT_EQ(CommandArgs("bridge_start", mixed).string_list("allowedTargets").error(),
              prefix + "invalid type: integer `1`, expected a string");
    const json null_list{{"allowedTargets", nullptr}};
    EXPECT_EQ(CommandArgs("bridge_start", null_list).string_list("allowedTargets").error(),
              prefix + "invalid type: null, expected a sequence");
}

// A 100 KiB string is described in under 100 chars, cut with an ellipsis before the closing quote,
// which keeps error texts short.
TEST(DescribeJsonValueTest, LongStringsAreShortened) {
    const auto text = describe_json_value(json(std::string(100 * 1024, 'x')));
    EXPECT_LT(text.size(), 100u);
    EXPECT_TRUE(text.ends_with("...\""));
}

} // namespace
} // namespace orvane::shell
