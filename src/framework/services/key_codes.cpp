/*
 * Maps key codes such as "KeyA", "Digit1", "Numpad1", "F1" or a fixed name to X keysyms. It packs
 * up to four modifiers with a keysym into a 32-bit shortcut id. make_shortcut builds a Shortcut
 * carrying that id and reports whether the key or a modifier was refused. validate_shortcut
 * recomputes the id to check a stored one.
 */
#include "framework/services/global_shortcuts.hpp"

#include <QHash>

namespace orvane::framework::services {
namespace {

const QHash<QString, quint32>& named_keysyms() {
    // The table is built once, on first use; lookups are exact and case-sensitive.
    static const QHash<QString, quint32> table = {
        {QStringLiteral("Space"), 0x0020},          {QStringLiteral("Minus"), 0x002d},
        {QStringLiteral("Equal"), 0x003d},          {QStringLiteral("BracketLeft"), 0x005b},
        {QStringLiteral("BracketRight"), 0x005d},   {QStringLiteral("Backslash"), 0x005c},
        {QStringLiteral("Semicolon"), 0x003b},      {QStringLiteral("Quote"), 0x0027},
        {QStringLiteral("Backquote"), 0x0060},      {QStringLiteral("Comma"), 0x002c},
        {QStringLiteral("Period"), 0x002e},         {QStringLiteral("Slash"), 0x002f},
        {QStringLiteral("Enter"), 0xff0d},          {QStringLiteral("Tab"), 0xff09},
        {QStringLiteral("Backspace"), 0xff08},      {QStringLiteral("Escape"), 0xff1b},
        {QStringLiteral("Insert"), 0xff63},         {QStringLiteral("Delete"), 0xffff},
        {QStringLiteral("Home"), 0xff50},           {QStringLiteral("End"), 0xff57},
        {QStringLiteral("PageUp"), 0xff55},         {QStringLiteral("PageDown"), 0xff56},
        {QStringLiteral("ArrowLeft"), 0xff51},      {QStringLiteral("ArrowUp"), 0xff52},
        {QStringLiteral("ArrowRight"), 0xff53},     {QStringLiteral("ArrowDown"), 0xff54},
        {QStringLiteral("PrintScreen"), 0xff61},    {QStringLiteral("Pause"), 0xff13},
        {QStringLiteral("NumpadAdd"), 0xffab},      {QStringLiteral("NumpadSubtract"), 0xffad},
        {QStringLiteral("NumpadMultiply"), 0xffaa}, {QStringLiteral("NumpadDivide"), 0xffaf},
        {QStringLiteral("NumpadDecimal"), 0xffae},  {QStringLiteral("NumpadEnter"), 0xff8d},
    };
    return table;
}

constexpr Qt::KeyboardModifiers supported_modifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

std::optional<quint32> keysym_for_code(const QString& code) {
    // Only exactly four characters ending in an upper-case ASCII letter match: "KeyQ" gives 'q'
    // (0x71), while "Keyq" and "KeyAB" give nothing.
    if (code.size() == 4 && code.startsWith(QLatin1String("Key"))) {
        const QChar letter = code.at(3);
        if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z')) {
            return quint32(letter.toLower().unicode()); // X keysyms of a..z equal their ASCII codes
        }
        return std::nullopt;
    }
    if (code.size() == 6 && code.startsWith(QLatin1String("Digit"))) {
        const QChar digit = code.at(5);
        // QChar::isDigit also accepts digits of other scripts, so the code is limited to ASCII '0'
        // to '9'.
        if (digit.isDigit() && digit.unicode() < 0x80) {
            return quint32(digit.unicode());
        }
        return std::nullopt;
    }
    if (code.size() == 7 && code.startsWith(QLatin1String("Numpad")) && code.at(6).isDigit() &&
        code.at(6).unicode() < 0x80) {
        // Numpad digits run on from 0xffb0, so "Numpad7" gives 0xffb7.
        return 0xffb0 + quint32(code.at(6).unicode() - '0');
    }
    if (code.size() >= 2 && code.size() <= 3 && code.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = code.mid(1).toInt(&ok);
        // Two or three characters naming 1 to 24 with no leading zero are accepted, so "F01" and
        // "F0" are refused. Keysyms run on from 0xffbe, so "F12" gives 0xffbe + 11 = 0xffc9.
        if (ok && n >= 1 && n <= 24 && !code.mid(1).startsWith(QLatin1Char('0'))) {
            return 0xffbe + quint32(n - 1);
        }
        return std::nullopt;
    }
    const auto it = named_keysyms().constFind(code);
    if (it == named_keysyms().constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

std::optional<quint32> shortcut_id(Qt::KeyboardModifiers modifiers, const QString& code) {
    // Any modifier outside the four, such as the keypad flag, refuses the shortcut.
    if ((modifiers & ~supported_modifiers) != Qt::KeyboardModifiers()) {
        return std::nullopt;
    }
    const auto keysym = keysym_for_code(code);
    if (!keysym) {
        return std::nullopt;
    }
    // Shift, Control, Alt and Meta take bits 0 to 3 of the upper half, and the keysym takes the
    // lower 16 bits. For example, Ctrl+Shift with "KeyA" gives bits 0x3 and the id 0x30061.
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
    return (bits << 16) | (*keysym & 0xffff);
}

std::expected<Shortcut, QString> make_shortcut(Qt::KeyboardModifiers modifiers, const QString& code) {
    const auto id = shortcut_id(modifiers, code);
    if (!id) {
        // The second lookup tells the two failures apart: if the key is known, a modifier was
        // refused.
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
    // A Shortcut built elsewhere can carry an id that does not follow from its modifiers and code;
    // such a shortcut is refused here.
    if (*id != shortcut.id) {
        return std::unexpected(QStringLiteral("shortcut id does not match its modifiers and key"));
    }
    return {};
}

} // namespace orvane::framework::services
