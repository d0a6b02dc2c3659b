#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace orvane::app {

// Chromium's default gives every window a renderer of its own. Pages of one site in one profile share one
// instead: the program's own pages (splash, Quick Ask, Local Bridge) one, the console's pages another, which
// saves a renderer's worth of memory per further window. The price: a renderer crash blanks every window of
// that site together.
inline constexpr std::string_view renderer_per_site_flag = "--process-per-site";

// The engine's flags with the program's own added, once: a relaunch inherits the variable.
inline std::string engine_flags(const char* existing) {
    std::string flags = existing != nullptr ? existing : "";
    if (flags.find(renderer_per_site_flag) != std::string::npos) {
        return flags;
    }
    if (!flags.empty()) {
        flags += ' ';
    }
    flags += renderer_per_site_flag;
    return flags;
}

// Before the web engine starts: it reads QTWEBENGINE_CHROMIUM_FLAGS once, when the first profile is made.
inline void set_engine_flags() {
    const std::string flags = engine_flags(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

} // namespace orvane::app
