#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace orvane::framework {

enum Modifier : std::uint32_t {
    ModShift = 1u << 0,
    ModControl = 1u << 1,
    ModAlt = 1u << 2,
    ModSuper = 1u << 3,
};

// A global key combination: a modifier set plus a W3C UI Events `code` ("KeyZ", "Space").
struct Shortcut {
    std::uint32_t modifiers = 0;
    std::string code;
    std::uint32_t id = 0; // derived from modifiers and code by make()

    static Shortcut make(std::uint32_t modifiers, std::string code);
    bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { Pressed, Released };

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Fails when the combination cannot be grabbed (held by another client, no X server, unknown code).
    // `description` says what the shortcut does, for a desktop that asks the user to confirm it.
    virtual std::expected<void, std::string> register_shortcut(const Shortcut& shortcut,
                                                               const std::string& description = {}) = 0;
    virtual std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) = 0;
    virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

} // namespace orvane::framework
