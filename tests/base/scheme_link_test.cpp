/*
 * Checks is_link_of. A link counts only when it starts with the scheme exactly, in the same case,
 * followed by "://". Anything after that is accepted, including nothing.
 */
#include "base/scheme_link.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SchemeLink, ExactlyTheSchemeThenTwoSlashes) {
    for (const char* link : {"orvane://open?tab=mail", "orvane://"}) {
        EXPECT_TRUE(orvane::base::is_link_of(link, "orvane")) << link;
    }
    for (const char* other :
         {"ORVANE://open?tab=home", "Orvane://", "orvane:/open", "orvane:open", " orvane://open", "orvanes://open",
          "orvan://open", "xorvane://open", "orvane", "", "--flag", "https://orvane.test/"}) {
        EXPECT_FALSE(orvane::base::is_link_of(other, "orvane")) << other;
    }
}

} // namespace
