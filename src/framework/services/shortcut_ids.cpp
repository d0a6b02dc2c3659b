/*
 * Turns W3C physical key codes plus Qt modifiers into the packed shortcut id. keysym_for_code maps
 * a code to a US-layout X keysym, and shortcut_id packs that keysym with the modifier bits.
 * make_shortcut and validate_shortcut both go through shortcut_id, either to create a Shortcut or
 * to check one, and report readable errors. Letters, digits, numpad digits and function keys are
 * computed from their code, and every other key comes from a fixed table.
 */
#include "framework/services/shortcut_ids.hpp"

#include <QHash>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace orvane::framework::services {
namespace {

const QHash<QString, quint32>& named_keysyms() {
    // The table is built once, on the first call; C++ makes this function-local static
    // initialisation thread-safe.
    static const QHash<QString, quint32> table = {
        {QStringLiteral("Space"), XKB_KEY_space},
        {QStringLiteral("Minus"), XKB_KEY_minus},
        {QStringLiteral("Equal"), XKB_KEY_equal},
        {QStringLiteral("BracketLeft"), XKB_KEY_bracketleft},
        {QStringLiteral("BracketRight"), XKB_KEY_bracketright},
        {QStringLiteral("Backslash"), XKB_KEY_backslash},
        {QStringLiteral("Semicolon"), XKB_KEY_semicolon},
        {QStringLiteral("Quote"), XKB_KEY_apostrophe},
        {QStringLiteral("Backquote"), XKB_KEY_grave},
        {QStringLiteral("Comma"), XKB_KEY_comma},
        {QStringLiteral("Period"), XKB_KEY_period},
        {QStringLiteral("Slash"), XKB_KEY_slash},
        {QStringLiteral("Enter"), XKB_KEY_Return},
        {QStringLiteral("Tab"), XKB_KEY_Tab},
        {QStringLiteral("Backspace"), XKB_KEY_BackSpace},
        {QStringLiteral("Escape"), XKB_KEY_Escape},
        {QStringLiteral("Insert"), XKB_KEY_Insert},
        {QStringLiteral("Delete"), XKB_KEY_Delete},
        {QStringLiteral("Home"), XKB_KEY_Home},
        {QStringLiteral("End"), XKB_KEY_End},
        {QStringLiteral("PageUp"), XKB_KEY_Page_Up},
        {QStringLiteral("PageDown"), XKB_KEY_Page_Down},
        {QStringLiteral("ArrowLeft"), XKB_KEY_Left},
        {QStringLiteral("ArrowUp"), XKB_KEY_Up},
        {QStringLiteral("ArrowRight"), XKB_KEY_Right},
        {QStringLiteral("ArrowDown"), XKB_KEY_Down},
        {QStringLiteral("PrintScreen"), XKB_KEY_Print},
        {QStringLiteral("Pause"), XKB_KEY_Pause},
        {QStringLiteral("NumpadAdd"), XKB_KEY_KP_Add},
        {QStringLiteral("NumpadSubtract"), XKB_KEY_KP_Subtract},
        {QStringLiteral("NumpadMultiply"), XKB_KEY_KP_Multiply},
        {QStringLiteral("NumpadDivide"), XKB_KEY_KP_Divide},
        {QStringLiteral("NumpadDecimal"), XKB_KEY_KP_Decimal},
        {QStringLiteral("NumpadEnter"), XKB_KEY_KP_Enter},
    };
    return table;
}

// A modifier outside these four, such as Qt::KeypadModifier, makes shortcut_id refuse the whole
// combination.
constexpr Qt::KeyboardModifiers supported_modifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

std::optional<quint32> keysym_for_code(const QString& code) {
    // KeyA to KeyZ map onto the consecutive lowercase keysyms; for example, KeyZ gives XKB_KEY_a +
    // 25 = 0x7a.
    if (code.size() == 4 && code.startsWith(QLatin1String("Key"))) {
        const QChar letter = code.at(3);
        if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z')) {
            return XKB_KEY_a + quint32(letter.unicode() - 'A');
        }
        return std::nullopt;
    }
    if (code.size() == 6 && code.startsWith(QLatin1String("Digit"))) {
        const QChar digit = code.at(5);
        // isDigit also accepts digits from other scripts, so the ASCII check keeps the subtraction
        // below in the range 0 to 9.
        if (digit.isDigit() && digit.unicode() < 0x80) {
            return XKB_KEY_0 + quint32(digit.unicode() - '0');
        }
        return std::nullopt;
    }
    // Only Numpad0 to Numpad9 match here; longer names such as NumpadAdd fall through to the
    // table.
    if (code.size() == 7 && code.startsWith(QLatin1String("Numpad")) && code.at(6).isDigit() &&
        code.at(6).unicode() < 0x80) {
        return XKB_KEY_KP_0 + quint32(code.at(6).unicode() - '0');
    }
    // F1 to F24 are written with two or three characters; a leading zero ("F05") or a number past
    // 24 is refused. Example: F5 gives XKB_KEY_F1 + 4 = 0xffc2.
    if (code.size() >= 2 && code.size() <= 3 && code.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = code.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && !code.mid(1).startsWith(QLatin1Char('0'))) {
            return XKB_KEY_F1 + quint32(n - 1);
        }
        return std::nullopt;
    }
    // A code that matches none of the patterns and is missing from the table is unsupported.
    const auto it = named_keysyms().constFind(code);
    if (it == named_keysyms().constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

std::optional<quint32> shortcut_id(Qt::KeyboardModifiers modifiers, const QString& code) {
    // Any modifier bit outside the supported set rejects the shortcut; the bit is not silently
    // dropped.
    if ((modifiers & ~supported_modifiers) != Qt::KeyboardModifiers()) {
        return std::nullopt;
    }
    const auto keysym = keysym_for_code(code);
    if (!keysym) {
        return std::nullopt;
    }
    quint32 bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= 0x1;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= 0x2;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= 0x4;
    }
    if (modifiers & Qt::MetaModifier) {
        bits |= 0x8;
    }
    // The modifiers go into bits 16 to 19 and the keysym's low 16 bits into bits 0 to 15. Example:
    // Ctrl+Shift+KeyZ gives (0x3 << 16) | 0x7a = 0x3007a.
    return (bits << 16) | (*keysym & 0xffff);
}

std::expected<Shortcut, QString> make_shortcut(Qt::KeyboardModifiers modifiers, const QString& code) {
    const auto id = shortcut_id(modifiers, code);
    if (!id) {
        // shortcut_id fails for only two reasons, so asking keysym_for_code again tells which
        // error to report.
        if (!keysym_for_code(code)) {
            return std::unexpected(QStringLiteral("unsupported key code \"%1\"").arg(code));
        }
        return std::unexpected(QStringLiteral("unsupported modifier in shortcut"));
    }
    return Shortcut{modifiers, code, *id};
}

std::expected<void, QString> validate_shortcut(const Shortcut& shortcut) {
    const auto id = shortcut_id(shortcut.modifiers, shortcut.code);
    if (!id) {
        return std::unexpected(QStringLiteral("unsupported shortcut \"%1\"").arg(shortcut.code));
    }
    // This catches an id that was stored or sent separately from its modifiers and code and does
    // not follow the packing rule.
    if (*id != shortcut.id) {
        return std::unexpected(QStringLiteral("shortcut id does not match its modifiers and key"));
    }
    return {};
}

} // namespace orvane::framework::services
