// Runs a web-platform-tests URL data file (urltestdata.json or toascii.json format) against the parser.
// Usage: url_wpt_runner <data.json> [--known <KNOWN_DIFFERENCES.md>]
// Exit status 0 when the failing inputs are exactly the known ones (none when no list is given).

#include "url/url.hpp"

#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;
using orvane::url::Url;

// Gives the string under the key, or an empty string when the key is missing or holds a non-string
// such as null.
std::string text_of(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string{};
}

// Puts the prefix before a present, non-empty part. Absent and empty parts both give nothing,
// matching the data's search and hash fields.
std::string with_prefix(const std::optional<std::string>& part, char prefix) {
    return part && !part->empty() ? std::string(1, prefix) + *part : std::string{};
}

// Returns an empty text when the case passes, else the reason.
std::string run_urltestdata_case(const json& c) {
    const std::string input = c["input"].get<std::string>();
    std::optional<Url> base;
    bool base_failed = false;
    // A null or missing base means the input is parsed without one.
    if (c.contains("base") && c["base"].is_string()) {
        auto parsed = orvane::url::parse(c["base"].get<std::string>());
        if (parsed) {
            base = std::move(*parsed);
        } else {
            base_failed = true;
        }
    }
    // A base that fails to parse makes the whole case fail, which passes the cases that expect
    // failure.
    auto result = base_failed ? std::expected<Url, std::string>(std::unexpected("base failed"))
                              : orvane::url::parse(input, base ? &*base : nullptr);
    if (c.value("failure", false)) {
        return result ? "parsed as " + result->href() + " but must fail" : "";
    }
    if (!result) {
        return "failed: " + result.error();
    }
    const Url& u = *result;
    // An absent port gives empty text, and then the host field gets no ':' suffix.
    const std::string port = u.port() ? std::to_string(*u.port()) : "";
    const std::pair<const char*, std::string> fields[] = {
        {"href", u.href()},
        {"protocol", std::string(u.scheme()) + ":"},
        {"username", std::string(u.username())},
        {"password", std::string(u.password())},
        {"host", u.host_string() + (port.empty() ? "" : ":" + port)},
        {"hostname", u.host_string()},
        {"port", port},
        {"pathname", u.path()},
        {"search", with_prefix(u.query(), '?')},
        {"hash", with_prefix(u.fragment(), '#')},
        {"origin", u.origin()},
    };
    std::string reasons;
    for (const auto& [key, got] : fields) {
        // Only fields the case lists are compared. Each mismatch is added to the reasons with both
        // values JSON-quoted.
        if (c.contains(key) && text_of(c, key) != got) {
            reasons +=
                std::string(key) + ": expected " + json(text_of(c, key)).dump() + ", got " + json(got).dump() + "; ";
        }
    }
    // A serialized URL must parse back to itself.
    if (auto again = orvane::url::parse(u.href()); !again || again->href() != u.href()) {
        reasons += "href does not parse back to itself; ";
    }
    return reasons;
}

std::string run_toascii_case(const json& c) {
    const std::string input = c["input"].get<std::string>();
    // The input is tested as the host of an https URL, so domain processing applies. A null output
    // means the host must be refused.
    auto result = orvane::url::parse("https://" + input + "/x");
    if (c["output"].is_null()) {
        return result ? "parsed with host " + json(result->host_string()).dump() + " but must fail" : "";
    }
    if (!result) {
        return "failed: " + result.error();
    }
    const std::string expected = c["output"].get<std::string>();
    return result->host_string() == expected
               ? ""
               : "host: expected " + json(expected).dump() + ", got " + json(result->host_string()).dump();
}

// The known list is every line of the fenced block whose info string is the data file's kind, one JSON string each.
std::set<std::string> read_known(const std::string& path, const std::string& kind) {
    std::ifstream in(path);
    std::set<std::string> known;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.starts_with("```")) {
            // A fence line opens a block only when none is open and its info string equals the
            // kind; any fence line inside a block closes it.
            inside = !inside && line.substr(3) == kind;
            continue;
        }
        if (inside && !line.empty()) {
            // Each listed line must be a JSON string; json::parse throws on anything else.
            known.insert(json::parse(line).get<std::string>());
        }
    }
    return known;
}

} // namespace

int main(int argc, char** argv) {
    // Accepts either the data file alone, or the data file followed by --known and a list file.
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--known") == 0)) {
        std::cerr << "usage: " << argv[0] << " <data.json> [--known <list.md>]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    const json data = json::parse(in);
    bool toascii = false;
    for (const auto& c : data) {
        // A single entry with an output key makes the whole file run as toascii cases.
        toascii = toascii || (c.is_object() && c.contains("output"));
    }
    const std::string kind = toascii ? "toascii" : "urltestdata";
    const std::set<std::string> known = argc == 4 ? read_known(argv[3], kind) : std::set<std::string>{};

    int passed = 0;
    int failed = 0;
    std::set<std::string> failing;
    std::ostringstream report;
    for (const auto& c : data) {
        // Entries that are not objects, such as strings, are skipped and counted nowhere.
        if (!c.is_object()) {
            continue;
        }
        const std::string reason = toascii ? run_toascii_case(c) : run_urltestdata_case(c);
        if (reason.empty()) {
            ++passed;
            continue;
        }
        ++failed;
        const std::string input = c["input"].get<std::string>();
        // Failures are keyed by input alone, so cases that share an input but differ in base share
        // one entry.
        failing.insert(input);
        // "known" marks a listed failure and "FAIL" marks an unlisted one.
        report << (known.contains(input) ? "known  " : "FAIL   ") << json(input).dump();
        if (c.contains("base") && c["base"].is_string()) {
            report << " (base " << json(c["base"]).dump() << ")";
        }
        report << ": " << reason << "\n";
    }
    std::cout << report.str() << passed << " passed, " << failed << " failed\n";
    // The exit status is 1 when a listed input now passes or an unlisted input fails. New failures
    // were already printed in the report above.
    int status = 0;
    for (const auto& input : known) {
        if (!failing.contains(input)) {
            std::cout << "listed as known but passes: " << json(input).dump() << "\n";
            status = 1;
        }
    }
    for (const auto& input : failing) {
        if (!known.contains(input)) {
            status = 1;
        }
    }
    return status;
}
