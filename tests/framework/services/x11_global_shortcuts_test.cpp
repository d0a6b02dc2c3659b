/*
 * Exercises X11GlobalShortcuts with real key grabs: each test starts a private Xvfb server, builds
 * the shortcuts object on it, registers combinations and makes key presses through the external
 * xdotool program. Every triggered signal is appended to events_ as the shortcut and a pressed
 * flag. Tests wait on the size of that list with QTest::qWaitFor, which also runs the event loop
 * that delivers the signals. TearDown drops the shortcuts object before it stops the server it
 * talks to.
 */
#include "framework/services/x11_global_shortcuts.hpp"
#include "support/scoped_env.hpp"
#include "xvfb_display.hpp"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::framework::services {
namespace {

// Real key grabs on a private X server; key presses come from xdotool, another X client.
class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made first, so DISPLAY already names the private server when X11GlobalShortcuts is
        // created below.
        display_ = std::make_unique<testing::XvfbDisplay>();
        ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
        shortcuts_ = std::make_unique<X11GlobalShortcuts>();
        // receiver_ is the context object. The lambda records true for a press and false for a
        // release, in arrival order.
        QObject::connect(shortcuts_.get(), &X11GlobalShortcuts::triggered, &receiver_,
                         [this](const Shortcut& s, bool pressed) {
                             events_.append({s, pressed});
                         });
    }
    void TearDown() override {
        // Reset in this order so the grabs go while the server still runs. The server is stopped
        // and DISPLAY restored only after that.
        shortcuts_.reset();
        display_.reset();
    }

    static void press(const QString& keys) {
        QProcess xdotool;
        // xdotool inherits this process's DISPLAY, so it types into the private server as a
        // separate X client.
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        // A fatal assertion here returns only from press, not from the calling test.
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    std::unique_ptr<testing::XvfbDisplay> display_;
    std::unique_ptr<X11GlobalShortcuts> shortcuts_;
    QObject receiver_;
    QList<std::pair<Shortcut, bool>> events_;
};

// Builds Ctrl+Shift plus the named key code. Tests compare events with fresh calls, so equal codes
// must give equal Shortcuts.
Shortcut ctrl_shift(const char* code) {
    return *make_shortcut(Qt::ControlModifier | Qt::ShiftModifier, code);
}

TEST_F(GlobalShortcutsTest, PressAndReleaseOfAGrabbedCombinationAreReported) {
    ASSERT_TRUE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
    ASSERT_TRUE(shortcuts_->register_shortcut(ctrl_shift("Space")).has_value());
    press(QStringLiteral("ctrl+shift+z"));
    // One xdotool key command both presses and releases, so two events arrive: pressed first, then
    // released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.size() >= 2; }, 5000));
    EXPECT_EQ(events_[0].first, ctrl_shift("KeyZ"));
    EXPECT_TRUE(events_[0].second);
    EXPECT_EQ(events_[1].first, ctrl_shift("KeyZ"));
    EXPECT_FALSE(events_[1].second);

    // Cleared so that indexes 0 and 1 refer only to the Space combination.
    events_.clear();
    press(QStringLiteral("ctrl+shift+space"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.size() >= 2; }, 5000));
    EXPECT_EQ(events_[0].first, ctrl_shift("Space"));
    EXPECT_TRUE(events_[0].second);
}

TEST_F(GlobalShortcutsTest, CapsLockDoesNotHideTheShortcut) {
    ASSERT_TRUE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
    // Caps Lock is toggled on around the combination and off again after it, so the lock state is
    // restored for whatever runs next.
    press(QStringLiteral("Caps_Lock"));
    press(QStringLiteral("ctrl+shift+z"));
    press(QStringLiteral("Caps_Lock"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events_.isEmpty(); }, 5000));
    EXPECT_EQ(events_[0].first, ctrl_shift("KeyZ"));
}

TEST_F(GlobalShortcutsTest, OtherCombinationsAreNotReported) {
    ASSERT_TRUE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
    press(QStringLiteral("ctrl+z"));
    press(QStringLiteral("ctrl+shift+y"));
    // There is no event to wait for, so a fixed 300 ms wait gives any stray event time to arrive.
    QTest::qWait(300);
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(GlobalShortcutsTest, CombinationHeldByAnotherClientFailsToRegister) {
    // A second object on the same display takes the grab first.
    X11GlobalShortcuts other;
    ASSERT_TRUE(other.register_shortcut(ctrl_shift("KeyZ")).has_value());
    const auto result = shortcuts_->register_shortcut(ctrl_shift("KeyZ"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "the key combination is held by another program");
    // A failed registration leaves nothing behind, and other combinations still register.
    EXPECT_FALSE(shortcuts_->is_registered(ctrl_shift("KeyZ")));
    EXPECT_TRUE(shortcuts_->register_shortcut(ctrl_shift("Space")).has_value());

    // Once the other object releases it, the same combination can be registered.
    other.unregister_shortcut(ctrl_shift("KeyZ"));
    EXPECT_TRUE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
}

TEST_F(GlobalShortcutsTest, RefusesDuplicatesAndForgedIds) {
    ASSERT_TRUE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
    EXPECT_FALSE(shortcuts_->register_shortcut(ctrl_shift("KeyZ")).has_value());
    Shortcut forged = ctrl_shift("KeyY");
    // An id set by hand is refused, even for a combination that is not yet registered.
    forged.id = 7;
    EXPECT_FALSE(shortcuts_->register_shortcut(forged).has_value());
}

TEST(GlobalShortcutsWithoutDisplay, RegistrationFails) {
    // DISPLAY is unset for this scope, so no server is reachable and registration must fail.
    const test_support::ScopedEnv no_display("DISPLAY", nullptr);
    X11GlobalShortcuts shortcuts;
    EXPECT_FALSE(shortcuts.register_shortcut(ctrl_shift("KeyZ")).has_value());
}

} // namespace
} // namespace orvane::framework::services
