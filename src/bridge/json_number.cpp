/*
 * Formats a double by taking the shortest round-trip scientific text from std::to_chars and
 * rearranging its digits and exponent into a plain or exponent layout.
 */
#include "bridge/json_number.hpp"

#include <charconv>
#include <string_view>

namespace orvane::bridge {

void append_json_double(std::string& out, double value) {
    // Scientific form without a precision gives the shortest digits that round-trip; only the layout is ours.
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, end);
    if (text.starts_with('-')) {
        out.push_back('-');
        text.remove_prefix(1);
    }
    // Zero is handled after the sign is copied, so negative zero writes "-0.0".
    if (value == 0) {
        out.append("0.0");
        return;
    }
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, e));
    if (digits.size() > 1) {
        digits.erase(1, 1); // the point after the first digit
    }
    std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.starts_with('+')) {
        exponent_text.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1; // value = 0.<digits> x 10^point
    // For example, 1e2 arrives as "1e+02", giving digits "1" and point 3, so two zeros pad it to
    // "100.0".
    if (point >= length && point <= 16) {
        out.append(digits).append(static_cast<std::size_t>(point - length), '0').append(".0");
    } else if (point > 0 && point <= 16) {
        out.append(digits, 0, static_cast<std::size_t>(point))
            .append(".")
            .append(digits, static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // For example, 0.00015 arrives as "1.5e-04", giving digits "15" and point -3, so this
        // writes "0.", three zeros, then "15".
        out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.append(".").append(digits, 1);
        }
        // The first digit now sits before the point, so the exponent is point - 1: 1.5e-7 has
        // point -6 and writes "1.5e-7".
        out.append("e").append(std::to_string(point - 1));
    }
}

} // namespace orvane::bridge
