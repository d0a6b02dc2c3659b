/*
 * Classifies bytes that may not appear in hosts. The domain set is the host set plus every C0
 * control, "%" and DEL, so any byte the host check rejects also fails the domain check.
 */
#pragma once

namespace orvane::url::detail {

constexpr bool is_forbidden_host_code_point(unsigned c) {
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

constexpr bool is_forbidden_domain_code_point(unsigned c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

} // namespace orvane::url::detail
