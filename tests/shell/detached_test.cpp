/*
 * Tests how a requested name becomes a detached window label. sanitize_label keeps only ASCII
 * letters, digits, '_' and '-' up to a limit that counts kept characters, and
 * detached_window_label adds the "detached-" prefix unless the sanitised text already starts with
 * it, falling back to "detached-window" when nothing survives.
 */
#include "shell/detached_label.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

struct LabelCase {
    const char* name;
    std::string requested;
    std::string label;
};

class DetachedLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(DetachedLabelTest, FormsWindowLabel) {
    EXPECT_EQ(detached_window_label(GetParam().requested), GetParam().label);
}

// Thirty '!' are dropped without using the 48-character budget, so all 48 b's are kept and the
// final c falls off. The control case passes an explicit length of 6 so the embedded NUL byte is
// part of the input, and the bare "detached-" counts as already prefixed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetachedLabelTest,
    testing::Values(LabelCase{"punctuation_and_blanks_dropped", "My Thread #42!", "detached-MyThread42"},
                    LabelCase{"non_ascii_dropped", "d\xC3\xA9tach\xC3\xA9", "detached-dtach"},
                    LabelCase{"empty", "", "detached-window"}, LabelCase{"nothing_allowed", "!!!", "detached-window"},
                    LabelCase{"already_prefixed", "detached-abc", "detached-abc"},
                    LabelCase{"prefix_is_case_sensitive", "Detached-abc", "detached-Detached-abc"},
                    LabelCase{"bare_prefix", "detached-", "detached-"},
                    LabelCase{"prefix_after_sanitizing", "de tached-x", "detached-x"},
                    LabelCase{"underscore_and_dash_kept", "a_b-c", "detached-a_b-c"},
                    LabelCase{"sixty_allowed_keeps_48", std::string(60, 'a'), "detached-" + std::string(48, 'a')},
                    LabelCase{"skipped_do_not_count", std::string(30, '!') + std::string(48, 'b') + "c",
                              "detached-" + std::string(48, 'b')},
                    LabelCase{"control_characters",
                              std::string("a\0b\x01\x7F"
                                          "c",
                                          6),
                              "detached-abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SanitizeLabelTest, LimitCountsKeptCharactersOnly) {
    // The limit counts kept characters, not input positions: "a b c d" with limit 3 gives "abc",
    // and a zero limit gives an empty string.
    EXPECT_EQ(sanitize_label("a b c d", 3), "abc");
    EXPECT_EQ(sanitize_label("abc", 0), "");
    EXPECT_EQ(sanitize_label(std::string(100000, 'x'), 48).size(), 48u);
}

// Unprefixed text is cut to 48 kept characters and then gets the 9-character prefix, 57 in all;
// text already prefixed is cut as a whole to 48.
TEST(DetachedLabelTest, LabelNeverExceeds57Characters) {
    EXPECT_EQ(detached_window_label(std::string(500, 'Z')).size(), 57u);
    EXPECT_EQ(detached_window_label("detached-" + std::string(100, 'q')).size(), 48u);
}

} // namespace
} // namespace orvane::shell
