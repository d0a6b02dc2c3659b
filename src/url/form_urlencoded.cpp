/*
 * Parses and serializes application/x-www-form-urlencoded text. Parsing turns each name and value
 * into a decoded UTF-8 string: "+" becomes a space, then percent escapes are decoded, then the
 * bytes are sanitized. Serializing encodes each sanitized pair with the FormUrlencoded set and
 * joins the pairs with "&" and "=".
 */
#include "url/form_urlencoded.hpp"

#include "base/utf8_text.hpp"
#include "url/percent_encoding.hpp"

#include <algorithm>

namespace orvane::url {

std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view input) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    // The `<=` lets the text after a trailing "&" be visited. Empty sequences are then skipped, so
    // "a=1&&b" gives two pairs and "" gives none.
    while (start <= input.size()) {
        std::size_t end = input.find('&', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view sequence = input.substr(start, end - start);
        start = end + 1;
        if (sequence.empty()) {
            continue;
        }
        const std::size_t eq = sequence.find('=');
        // Without "=", substr(0, npos) takes the whole sequence, so "flag" gives ("flag", "").
        std::string name(sequence.substr(0, eq));
        std::string value(eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1));
        // "+" is replaced before percent-decoding, so an escaped plus survives: "a+b%2B" decodes
        // to "a b+".
        std::ranges::replace(name, '+', ' ');
        std::ranges::replace(value, '+', ' ');
        out.emplace_back(base::utf8_sanitize(percent_decode(name)), base::utf8_sanitize(percent_decode(value)));
    }
    return out;
}

std::string form_urlencoded_byte_serialize(std::string_view bytes) {
    return percent_encode(bytes, EncodeSet::FormUrlencoded, true);
}

std::string form_urlencoded_serialize(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // A separator goes only before the second and later pairs, so an empty list serializes to
        // "".
        if (!out.empty()) {
            out.push_back('&');
        }
        percent_encode_append(out, base::utf8_sanitize(name), EncodeSet::FormUrlencoded, true);
        out.push_back('=');
        percent_encode_append(out, base::utf8_sanitize(value), EncodeSet::FormUrlencoded, true);
    }
    return out;
}

} // namespace orvane::url
