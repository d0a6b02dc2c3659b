/*
 * Splits a Content-Security-Policy string into directives, adds script hashes to script-src and
 * joins the directives again with "; ". inject_content_policy separately places a policy into HTML
 * as a meta element. It finds the head tag by scanning a lowercased copy of the text.
 */
#include "framework/content_policy.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane::framework {

namespace {

// name is lowercased at parse time; sources is the trimmed raw text after the name.
struct Directive {
    std::string name;
    std::string sources;
};

std::string trim(std::string_view text) {
    const auto* first = std::ranges::find_if_not(text, [](unsigned char c) { return std::isspace(c); });
    const auto* last = text.end();
    while (last != first && std::isspace(static_cast<unsigned char>(*(last - 1)))) {
        --last;
    }
    return {first, last};
}

std::vector<Directive> parse(std::string_view policy) {
    std::vector<Directive> directives;
    std::size_t start = 0;
    // The condition is <= so the part after the last ';' is read too. For example, "default-src
    // 'self'; img-src *" gives two directives. Empty parts from ";;" or a trailing ';' are
    // dropped, and duplicate names are all kept in order.
    while (start <= policy.size()) {
        const auto end = std::min(policy.find(';', start), policy.size());
        const auto part = trim(policy.substr(start, end - start));
        if (!part.empty()) {
            const auto space = part.find_first_of(" \t\r\n\f");
            std::string name = part.substr(0, space);
            // Lowercasing lets "Script-Src" match the later lookup of "script-src".
            std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
            directives.push_back({name, space == std::string::npos ? "" : trim(part.substr(space))});
        }
        start = end + 1;
    }
    return directives;
}

std::string escape_attribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// End of the opening tag `<name ...>` found case-insensitively, or npos.
std::size_t after_open_tag(std::string_view html, std::string_view name) {
    // ASCII tolower keeps the length, so offsets found in the copy are valid in the original html.
    const auto text = lower(html);
    std::size_t at = 0;
    while ((at = text.find("<" + std::string(name), at)) != std::string::npos) {
        const auto next = at + 1 + name.size();
        // The name must be followed by '>' or whitespace, so "<header>" does not count as "head".
        // The scan then resumes past it.
        if (next < text.size() && (text[next] == '>' || std::isspace(static_cast<unsigned char>(text[next])))) {
            const auto close = text.find('>', next);
            // An opening tag that is never closed counts as not found.
            return close == std::string::npos ? std::string::npos : close + 1;
        }
        at = next;
    }
    return std::string::npos;
}

} // namespace

std::string compose_content_policy(std::string_view policy, std::span<const std::string> script_hashes) {
    auto directives = parse(policy);
    if (!script_hashes.empty()) {
        // Only the first script-src gets the hashes.
        auto script = std::ranges::find(directives, std::string("script-src"), &Directive::name);
        if (script == directives.end()) {
            const auto fallback = std::ranges::find(directives, std::string("default-src"), &Directive::name);
            // The new directive copies default-src's sources. So "default-src 'self'" with hash
            // 'sha256-A' becomes "default-src 'self'; script-src 'self' 'sha256-A'".
            directives.push_back({"script-src", fallback == directives.end() ? "" : fallback->sources});
            script = directives.end() - 1;
        }
        for (const auto& hash : script_hashes) {
            script->sources += script->sources.empty() ? hash : " " + hash;
        }
    }
    std::string out;
    for (const auto& directive : directives) {
        if (!out.empty()) {
            out += "; ";
        }
        out += directive.name;
        // A directive with no sources is written as its name alone.
        if (!directive.sources.empty()) {
            out += " " + directive.sources;
        }
    }
    return out;
}

std::string inject_content_policy(std::string_view html, std::string_view policy) {
    // The policy is escaped because it sits inside a double-quoted attribute value.
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
    auto at = after_open_tag(html, "head");
    std::string prefix;
    std::string suffix;
    // Example: "<body>x</body>" has neither head nor html, so it becomes "<head><meta
    // ...></head><body>x</body>".
    if (at == std::string::npos) {
        // No head element: give the document one, so the policy still precedes every script.
        at = after_open_tag(html, "html");
        if (at == std::string::npos) {
            at = 0;
        }
        prefix = "<head>";
        suffix = "</head>";
    }
    std::string out(html.substr(0, at));
    out += prefix + meta + suffix;
    out += html.substr(at);
    return out;
}

} // namespace orvane::framework
