#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace orvane::framework::services {

// The services speak Qt lists (command lines, deep links); pages and handlers take UTF-8 strings.
inline std::vector<std::string> to_strings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& item : list) {
        out.push_back(item.toStdString());
    }
    return out;
}

} // namespace orvane::framework::services
