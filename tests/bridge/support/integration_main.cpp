/*
 * Test entry point. It clears every proxy variable so the bridge's requests go straight to the
 * private loopback, then enters the private network unless gtest is only listing tests.
 */
#include "private_network.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace {
std::string network_problem;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
    // A failure here only prints the reason; each fixture test then skips or fails on its own.
    if (!GTEST_FLAG_GET(list_tests) && !orvane::bridge::testing::enter_private_network(network_problem)) {
        std::cerr << "private network unavailable: " << network_problem << "\n";
    }
    return RUN_ALL_TESTS();
}
