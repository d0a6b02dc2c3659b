/*
 * Turns an accelerator text into a Qt key sequence. Each part before the last "+" must be a
 * modifier name from any desktop and is mapped to Qt's own name. The last part is passed through
 * as the key. Qt then has to read the result as exactly one chord with a known key.
 */
#include "framework/detail/facilities/menu/accelerators.hpp"

#include <QStringList>
#include <map>

namespace orvane::framework::detail::menu {

std::expected<std::optional<QKeySequence>, std::string> accelerator_of(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Keys are lower case, so each part is lowercased before lookup. "cmd" and "command" alone map
    // to Meta, but any "or" form maps to Ctrl.
    static const std::map<std::string, std::string, std::less<>> modifiers{
        {"cmdorctrl", "Ctrl"},    {"commandorcontrol", "Ctrl"},
        {"cmdorcontrol", "Ctrl"}, {"commandorctrl", "Ctrl"},
        {"ctrl", "Ctrl"},         {"control", "Ctrl"},
        {"cmd", "Meta"},          {"command", "Meta"},
        {"super", "Meta"},        {"meta", "Meta"},
        {"shift", "Shift"},       {"alt", "Alt"},
        {"option", "Alt"},
    };
    const QStringList parts = QString::fromStdString(*text).split(QLatin1Char('+'));
    QStringList mapped;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // An empty part is refused here, so "Ctrl+" or "Ctrl++" never reaches Qt.
        if (part.isEmpty()) {
            return std::unexpected("invalid accelerator `" + *text + "`");
        }
        const auto modifier = modifiers.find(part.toLower().toStdString());
        // For "CmdOrCtrl+Shift+K" the parts become "Ctrl", "Shift" and "K", which join to
        // "Ctrl+Shift+K".
        if (i + 1 < parts.size()) {
            if (modifier == modifiers.end()) {
                return std::unexpected("invalid accelerator `" + *text + "`");
            }
            mapped << QString::fromStdString(modifier->second);
        } else {
            mapped << part;
        }
    }
    const QKeySequence sequence = QKeySequence::fromString(mapped.join(QLatin1Char('+')), QKeySequence::PortableText);
    // A key name Qt does not know leaves a sequence that is empty or holds an unknown key, so
    // "Ctrl+Nope" fails here.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0) {
        return std::unexpected("invalid accelerator `" + *text + "`");
    }
    return sequence;
}

} // namespace orvane::framework::detail::menu
