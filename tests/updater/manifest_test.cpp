/*
 * Checks parse_manifest on update descriptions. version and url are required strings, notes and
 * pub_date are optional, and a missing signature becomes "". Every malformed input yields the same
 * user-facing error text.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

namespace orvane::updater {
namespace {

TEST(Manifest, ReadsEveryField) {
    auto m = parse_manifest(R"({"version":"1.12.0","notes":"Faster sync","pub_date":"2026-12-01T10:00:00Z",
                               "url":"https://dl.orvane.test/orvane-1.12.0","signature":"sig"})")
                 .value();
    EXPECT_EQ(m.version, "1.12.0");
    EXPECT_EQ(m.notes, "Faster sync");
    EXPECT_EQ(m.pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(m.url, "https://dl.orvane.test/orvane-1.12.0");
    EXPECT_EQ(m.signature, "sig");
}

TEST(Manifest, OptionalFieldsMayBeMissingOrNull) {
    auto m = parse_manifest(R"({"version":"1.12.0","url":"https://x","notes":null})").value();
    // notes is empty whether it is missing or given as null.
    EXPECT_FALSE(m.notes);
    EXPECT_FALSE(m.pub_date);
    EXPECT_EQ(m.signature, "");
}

// The refused inputs are empty text, a non-object, broken JSON, a missing url or version, a
// non-string version, and notes that is neither a string nor null.
TEST(Manifest, RefusesMalformedDescriptions) {
    for (const char* bad :
         {"", "[]", "{", R"({"url":"https://x"})", R"({"version":"1.12.0"})", R"({"version":12,"url":"https://x"})",
          R"({"version":"1.12.0","url":"https://x","notes":1})"})
        EXPECT_EQ(parse_manifest(bad).error(), "The update server sent an invalid update description.") << bad;
}

} // namespace
} // namespace orvane::updater
