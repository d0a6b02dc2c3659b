/*
 * Counts the corpus URLs that QUrl, built from the UTF-8 text, calls valid and encodes to a
 * non-empty byte string.
 */
#include "runners.hpp"

#include <QUrl>

namespace orvane::url::bench {

std::size_t run_qurl(const std::vector<std::string>& corpus) {
    std::size_t parsed = 0;
    for (const auto& text : corpus) {
        const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (url.isValid() && !url.toEncoded().isEmpty()) {
            ++parsed;
        }
    }
    return parsed;
}

} // namespace orvane::url::bench
