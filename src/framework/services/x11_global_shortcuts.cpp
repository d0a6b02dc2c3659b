/*
 * Grabs key combinations on the X root window over a private xcb connection and turns the
 * resulting key events into triggered signals. The constructor connects, takes the root of the
 * screen xcb_connect reports, loads the key symbol table, learns which modifier bit Num Lock uses,
 * then watches the connection's socket. If any of those steps returns early, x11_ stays null and
 * every public call fails or does nothing. register_shortcut grabs each key under four lock
 * variants. drain_events reads all queued events, drops auto-repeat pairs and passes each press or
 * release to handle_key, which emits once per change of a grab's held state.
 */
#include "framework/services/x11_global_shortcuts.hpp"

#include <QList>
#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xproto.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace orvane::framework::services {
namespace {

constexpr quint32 num_lock_keysym = XKB_KEY_Num_Lock;
// Only these four bits take part in matching, so Caps Lock and Num Lock bits in an event's state
// are ignored.
constexpr uint16_t grab_modifier_mask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Qt modifiers outside these four add nothing; for example Ctrl+Alt gives CONTROL|MOD_1 = 4|8 =
// 12.
uint16_t x_modifiers(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

} // namespace

struct X11GlobalShortcuts::X11 {
    struct Grab {
        Shortcut shortcut;
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
        // True between an emitted press and its release, so repeated presses or releases of one
        // grab emit only once.
        bool down = false;
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    // Kept as Mod2 unless find_num_lock_mask finds Num Lock under another modifier row.
    uint16_t num_lock_mask = XCB_MOD_MASK_2;
    QSocketNotifier* notifier = nullptr;
    QList<Grab> grabs;

    // Sends an ungrab for every held grab and flushes them before disconnecting, so the keys go
    // back to other clients.
    ~X11() {
        if (connection == nullptr) {
            return;
        }
        for (const Grab& grab : grabs) {
            ungrab(grab);
        }
        xcb_flush(connection);
        if (symbols != nullptr) {
            xcb_key_symbols_free(symbols);
        }
        xcb_disconnect(connection);
    }

    // X matches a grab only on the exact modifier state, so each grab is taken with and without
    // Caps Lock and Num Lock; Ctrl (4) with Num Lock on Mod2 (16) gives 4, 6, 20 and 22.
    QList<uint16_t> variants(uint16_t modifiers) const {
        return {modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK), uint16_t(modifiers | num_lock_mask),
                uint16_t(modifiers | XCB_MOD_MASK_LOCK | num_lock_mask)};
    }

    void ungrab(const Grab& grab) const {
        for (uint16_t mods : variants(grab.modifiers)) {
            xcb_ungrab_key(connection, grab.keycode, root, mods);
        }
    }

    // Scans the server's eight modifier rows, each keycodes_per_modifier wide; a row holding any
    // Num Lock keycode gives the bit, so row 4 gives 1 << 4 = 16.
    void find_num_lock_mask() {
        xcb_keycode_t* num_lock_codes = xcb_key_symbols_get_keycode(symbols, num_lock_keysym);
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (num_lock_codes != nullptr && reply != nullptr) {
            const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
            const int per_modifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < per_modifier; ++i) {
                    // The keycode list ends with XCB_NO_SYMBOL.
                    for (xcb_keycode_t* code = num_lock_codes; *code != XCB_NO_SYMBOL; ++code) {
                        if (map[modifier * per_modifier + i] == *code) {
                            num_lock_mask = uint16_t(1u << modifier);
                        }
                    }
                }
            }
        }
        // free on a null pointer does nothing, so either lookup may have failed.
        std::free(reply);
        std::free(num_lock_codes);
    }
};

X11GlobalShortcuts::X11GlobalShortcuts(QObject* parent) : GlobalShortcuts(parent) {
    // With no DISPLAY, x11_ stays null and the object works as having no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    auto x11 = std::make_unique<X11>();
    int screen_number = 0;
    x11->connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(x11->connection) != 0) {
        xcb_disconnect(x11->connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x11->connection));
    // Steps the roots iterator forward to the screen number that xcb_connect reported.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(x11->connection);
        return;
    }
    x11->root = screens.data->root;
    x11->symbols = xcb_key_symbols_alloc(x11->connection);
    x11->find_num_lock_mask();
    x11->notifier = new QSocketNotifier(xcb_get_file_descriptor(x11->connection), QSocketNotifier::Read, this);
    connect(x11->notifier, &QSocketNotifier::activated, this, [this] { drain_events(); });
    // x11_ is set only once every step has succeeded.
    x11_ = std::move(x11);
}

X11GlobalShortcuts::~X11GlobalShortcuts() = default;

// Compares whole Shortcut values, id included.
bool X11GlobalShortcuts::is_registered(const Shortcut& shortcut) const {
    if (!x11_) {
        return false;
    }
    for (const auto& grab : x11_->grabs) {
        if (grab.shortcut == shortcut) {
            return true;
        }
    }
    return false;
}

std::expected<void, QString> X11GlobalShortcuts::register_shortcut(const Shortcut& shortcut, const QString&) {
    if (!x11_) {
        return std::unexpected(QStringLiteral("global shortcuts need an X11 display"));
    }
    // Runs before the keysym lookup below, whose result is dereferenced without a check.
    if (auto valid = validate_shortcut(shortcut); !valid) {
        return valid;
    }
    if (is_registered(shortcut)) {
        return std::unexpected(QStringLiteral("shortcut \"%1\" is already registered").arg(shortcut.code));
    }
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(x11_->symbols, *keysym_for_code(shortcut.code));
    // Only the first keycode that produces the keysym is grabbed.
    const xcb_keycode_t keycode = codes != nullptr ? codes[0] : xcb_keycode_t(XCB_NO_SYMBOL);
    std::free(codes);
    if (keycode == XCB_NO_SYMBOL) {
        return std::unexpected(QStringLiteral("no key for \"%1\" on this keyboard").arg(shortcut.code));
    }

    X11::Grab grab{shortcut, keycode, x_modifiers(shortcut.modifiers), false};
    QList<xcb_void_cookie_t> cookies;
    for (uint16_t mods : x11_->variants(grab.modifiers)) {
        // All four checked requests go out before any is checked, so the errors arrive together
        // rather than after one round trip each.
        cookies.append(xcb_grab_key_checked(x11_->connection, 1, x11_->root, mods, keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(x11_->connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Waiting for the replies may have queued key events that the socket notifier will not announce again.
    QMetaObject::invokeMethod(
        this, [this] { drain_events(); }, Qt::QueuedConnection);
    // If any variant is refused, the whole combination is released, including the variants the
    // server accepted.
    if (refused) {
        x11_->ungrab(grab);
        xcb_flush(x11_->connection);
        return std::unexpected(QStringLiteral("the key combination is held by another program"));
    }
    // The grab is recorded only when all four variants were taken.
    x11_->grabs.append(grab);
    return {};
}

void X11GlobalShortcuts::unregister_shortcut(const Shortcut& shortcut) {
    if (!x11_) {
        return;
    }
    for (qsizetype i = 0; i < x11_->grabs.size(); ++i) {
        if (x11_->grabs[i].shortcut == shortcut) {
            x11_->ungrab(x11_->grabs[i]);
            // A round trip, so the grab is gone for other clients once this returns.
            std::free(xcb_get_input_focus_reply(x11_->connection, xcb_get_input_focus(x11_->connection), nullptr));
            // Duplicates cannot exist because register_shortcut refuses them, so the first match
            // is the only one.
            x11_->grabs.removeAt(i);
            QMetaObject::invokeMethod(
                this, [this] { drain_events(); }, Qt::QueuedConnection);
            return;
        }
    }
}

void X11GlobalShortcuts::drain_events() {
    if (!x11_) {
        return;
    }
    QList<xcb_generic_event_t*> events;
    // Everything queued is read before handling, so a release can look at the event that follows
    // it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->connection)) {
        events.append(event);
    }
    for (qsizetype i = 0; i < events.size(); ++i) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        const uint8_t type = events[i]->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
            continue;
        }
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(events[i]);
        // For example, a release at time t followed by a press of the same keycode at time t is
        // skipped as a pair, so the grab stays down and nothing is emitted.
        if (type == XCB_KEY_RELEASE && i + 1 < events.size()) {
            // Auto-repeat arrives as a release followed by a press of the same key with the same time stamp.
            const auto* next = reinterpret_cast<const xcb_key_press_event_t*>(events[i + 1]);
            if ((next->response_type & 0x7f) == XCB_KEY_PRESS && next->detail == key->detail &&
                next->time == key->time) {
                ++i;
                continue;
            }
        }
        handle_key(key->detail, key->state, type == XCB_KEY_PRESS);
    }
    for (xcb_generic_event_t* event : events) {
        std::free(event);
    }
}

void X11GlobalShortcuts::handle_key(uint8_t keycode, uint16_t state, bool pressed) {
    // A state of 22 (Ctrl, Caps Lock, Num Lock on Mod2) masked with 77 leaves 4, which is Ctrl
    // alone.
    const uint16_t mods = state & grab_modifier_mask;
    for (auto& grab : x11_->grabs) {
        if (grab.keycode != keycode) {
            continue;
        }
        // A release counts for the held combination whatever modifiers were let go first.
        const bool matches = pressed ? grab.modifiers == mods : grab.down;
        // A press must match the modifiers exactly, a release needs only the grab to be down, and
        // either is dropped when it would not change the state.
        if (!matches || grab.down == pressed) {
            continue;
        }
        grab.down = pressed;
        // Copied because a slot connected to triggered may unregister the shortcut and remove this
        // grab from the list.
        const Shortcut shortcut = grab.shortcut;
        emit triggered(shortcut, pressed);
        // One key event triggers at most one grab.
        return;
    }
}

} // namespace orvane::framework::services
