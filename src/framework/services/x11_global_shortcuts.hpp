#pragma once

#include "framework/services/global_shortcuts.hpp"

#include <memory>

namespace orvane::framework::services {

// Key grabs on the X root window over a connection of its own. Events arrive through a socket notifier on
// that connection, on the thread that owns this object. Under XWayland the grabs see keys only while one of
// the program's own windows has focus.
class X11GlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT

public:
    explicit X11GlobalShortcuts(QObject* parent = nullptr);
    ~X11GlobalShortcuts() override;

    // Fails when there is no X display, the code or modifiers are not supported, the combination is already
    // registered here, or another client holds the grab. The description is not used.
    std::expected<void, QString> register_shortcut(const Shortcut& shortcut, const QString& description = {}) override;
    void unregister_shortcut(const Shortcut& shortcut) override;
    bool is_registered(const Shortcut& shortcut) const override;

private:
    void drain_events();
    void handle_key(quint8 keycode, quint16 state, bool pressed);

    struct X11;
    std::unique_ptr<X11> x11_;
};

} // namespace orvane::framework::services
