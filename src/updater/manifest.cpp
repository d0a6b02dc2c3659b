/*
 * Turns the release endpoint's JSON body into a Manifest, requiring version and url as strings and
 * accepting notes, pub_date and signature when they are absent or null.
 */
#include "updater/manifest.hpp"

#include <nlohmann/json.hpp>

namespace orvane::updater {
namespace {

constexpr const char* invalid = "The update server sent an invalid update description.";

// Absent or null gives nullopt and leaves ok alone, but any other non-string type clears ok. The
// caller shares ok across all fields, so one wrongly typed field fails the whole parse.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key, bool& ok) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return it->get<std::string>();
}

} // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view json) {
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::unexpected(invalid);
    bool ok = true;
    Manifest m;
    auto version = optional_text(doc, "version", ok);
    auto url = optional_text(doc, "url", ok);
    m.notes = optional_text(doc, "notes", ok);
    m.pub_date = optional_text(doc, "pub_date", ok);
    m.signature = optional_text(doc, "signature", ok).value_or("");
    if (!ok || !version || !url)
        return std::unexpected(invalid);
    m.version = *version;
    m.url = *url;
    return m;
}

} // namespace orvane::updater
