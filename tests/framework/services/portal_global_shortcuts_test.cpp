/*
 * Checks portal_trigger, which renders a shortcut built by make_shortcut in the portal's trigger
 * notation.
 */
#include "framework/services/portal_global_shortcuts.hpp"

#include <gtest/gtest.h>

namespace orvane::framework::services {
namespace {

struct TriggerCase {
    Qt::KeyboardModifiers modifiers;
    const char* code;
    const char* trigger;
};

class PortalTrigger : public ::testing::TestWithParam<TriggerCase> {};

// The portal's notation: modifier names in upper case, then the X keysym name of the key.
TEST_P(PortalTrigger, NamesModifiersAndKeysym) {
    // make_shortcut must accept every row first, since the trigger is built from its result.
    const auto shortcut = make_shortcut(GetParam().modifiers, QString::fromLatin1(GetParam().code));
    ASSERT_TRUE(shortcut.has_value());
    EXPECT_EQ(portal_trigger(*shortcut), QString::fromLatin1(GetParam().trigger));
}

// The modifier order is fixed, not taken from the flags: Meta with Alt gives ALT+LOGO, so Meta is
// written LOGO. Keys use keysym names, so PageUp becomes Prior, and a key without modifiers has no
// prefix.
INSTANTIATE_TEST_SUITE_P(Keys, PortalTrigger,
                         ::testing::Values(TriggerCase{Qt::ControlModifier | Qt::ShiftModifier, "KeyZ", "CTRL+SHIFT+z"},
                                           TriggerCase{Qt::ControlModifier | Qt::ShiftModifier, "Space",
                                                       "CTRL+SHIFT+space"},
                                           TriggerCase{Qt::MetaModifier | Qt::AltModifier, "Digit1", "ALT+LOGO+1"},
                                           TriggerCase{Qt::ShiftModifier, "F5", "SHIFT+F5"},
                                           TriggerCase{Qt::ControlModifier, "PageUp", "CTRL+Prior"},
                                           TriggerCase{Qt::ControlModifier, "NumpadEnter", "CTRL+KP_Enter"},
                                           TriggerCase{Qt::KeyboardModifiers(), "BracketLeft", "bracketleft"}));

} // namespace
} // namespace orvane::framework::services
