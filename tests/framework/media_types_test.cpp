/*
 * Checks that media_type_for picks the type from the extension of the last path segment, in any
 * case. A missing or unknown extension gives application/octet-stream, and a dot in a directory
 * name does not count.
 */
#include "framework/media_types.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* path;
    const char* type;
};

class MediaType : public ::testing::TestWithParam<Case> {};

TEST_P(MediaType, ChosenByExtension) {
    EXPECT_EQ(orvane::framework::media_type_for(GetParam().path), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MediaType,
    ::testing::Values(Case{"/index.html", "text/html"}, Case{"/assets/index-DMEdGiIb.js", "text/javascript"},
                      Case{"/assets/index-DCiT13gU.css", "text/css"}, Case{"/fonts/inter-var.woff2", "font/woff2"},
                      Case{"/orvane-logo.png", "image/png"}, Case{"/UPPER.PNG", "image/png"},
                      Case{"/icon.svg", "image/svg+xml"}, Case{"/no-extension", "application/octet-stream"},
                      Case{"/dir.js/file", "application/octet-stream"}, Case{"/x.unknown", "application/octet-stream"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes an underscore: /index.html gives _index_html.
        std::string name = info.param.path;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

} // namespace
