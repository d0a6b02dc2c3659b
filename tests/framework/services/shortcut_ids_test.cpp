/*
 * Checks the mapping from W3C key codes to US-layout keysyms, and shortcut_id, which packs a
 * modifier set and a key code into one number. keysym_for_code accepts only exact codes.
 * shortcut_id returns nullopt when either part is unsupported, and make_shortcut bundles the id
 * with the code it came from.
 */
#include "framework/services/shortcut_ids.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace orvane::framework::services {
namespace {

struct KeyCase {
    const char* name;
    const char* code;
    std::optional<quint32> keysym;
};

// Lets gtest name a failing row by its code instead of dumping raw bytes.
void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.code;
}

class KeysymForCode : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysymForCode, MapsW3cCodeToUsKeysym) {
    // Compared as optionals, so an unknown code must give nullopt and not some fallback value.
    EXPECT_EQ(keysym_for_code(QString::fromUtf8(GetParam().code)), GetParam().keysym);
}

// A letter must be Key plus one capital; function keys run from F1 to F24 with no leading zero; a
// non-ASCII character after Digit is refused; names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Codes, KeysymForCode,
    ::testing::Values(KeyCase{"KeyZ", "KeyZ", XKB_KEY_z}, KeyCase{"KeyA", "KeyA", XKB_KEY_a},
                      KeyCase{"Space", "Space", XKB_KEY_space}, KeyCase{"Digit0", "Digit0", XKB_KEY_0},
                      KeyCase{"F1", "F1", XKB_KEY_F1}, KeyCase{"F12", "F12", XKB_KEY_F12},
                      KeyCase{"F24", "F24", XKB_KEY_F24}, KeyCase{"Numpad7", "Numpad7", XKB_KEY_KP_7},
                      KeyCase{"ArrowUp", "ArrowUp", XKB_KEY_Up}, KeyCase{"Enter", "Enter", XKB_KEY_Return},
                      KeyCase{"LowerCaseLetter", "Keyz", std::nullopt},
                      KeyCase{"KeyWithTwoLetters", "KeyAB", std::nullopt}, KeyCase{"F0", "F0", std::nullopt},
                      KeyCase{"F25", "F25", std::nullopt}, KeyCase{"F01", "F01", std::nullopt},
                      KeyCase{"NonAsciiDigit", "Digit\xd9\xa3", std::nullopt}, KeyCase{"KeyName", "z", std::nullopt},
                      KeyCase{"Empty", "", std::nullopt}, KeyCase{"CaseMatters", "space", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutId, EncodesModifiersAboveTheKeysym) {
    // Compared with the no-modifier value 0x7a below, Ctrl+Shift adds 0x30000 above the keysym;
    // Space keeps that upper part while its low part changes.
    EXPECT_EQ(shortcut_id(Qt::ControlModifier | Qt::ShiftModifier, "KeyZ"), 0x3007au);
    EXPECT_EQ(shortcut_id(Qt::ControlModifier | Qt::ShiftModifier, "Space"), 0x30020u);
    EXPECT_EQ(shortcut_id(Qt::AltModifier | Qt::MetaModifier, "F1"), 0xcffbeu);
    EXPECT_EQ(shortcut_id(Qt::NoModifier, "KeyZ"), 0x7au);
}

// Dropping Shift, swapping Shift for Alt, or changing the key must each give a different id.
TEST(ShortcutId, DiffersForEveryModifierAndKey) {
    const auto base = shortcut_id(Qt::ControlModifier | Qt::ShiftModifier, "KeyZ");
    EXPECT_NE(base, shortcut_id(Qt::ControlModifier, "KeyZ"));
    EXPECT_NE(base, shortcut_id(Qt::ControlModifier | Qt::AltModifier, "KeyZ"));
    EXPECT_NE(base, shortcut_id(Qt::ControlModifier | Qt::ShiftModifier, "KeyY"));
}

TEST(ShortcutId, RefusesUnsupportedModifiersAndKeys) {
    // The keypad modifier makes the whole id fail, even with a valid key.
    EXPECT_EQ(shortcut_id(Qt::ControlModifier | Qt::KeypadModifier, "KeyZ"), std::nullopt);
    EXPECT_EQ(shortcut_id(Qt::ControlModifier, "Hyper"), std::nullopt);
    EXPECT_FALSE(make_shortcut(Qt::ControlModifier, "Hyper").has_value());
    const auto made = make_shortcut(Qt::ControlModifier | Qt::ShiftModifier, "Space");
    ASSERT_TRUE(made.has_value());
    // The bundled id equals shortcut_id for the same input, and the code is kept as given.
    EXPECT_EQ(made->id, 0x30020u);
    EXPECT_EQ(made->code, "Space");
}

} // namespace
} // namespace orvane::framework::services
