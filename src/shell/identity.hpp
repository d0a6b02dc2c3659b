#pragma once

#include <string_view>

namespace orvane::shell {

inline constexpr std::string_view product_name = "Orvane";
inline constexpr std::string_view app_version = "1.11.0";
inline constexpr std::string_view app_identifier = "app.veldaro.orvane.desktop";

struct PackageInfo {
    std::string_view name = "Orvane";
    std::string_view version = app_version;
    std::string_view authors = "Veldaro";
    std::string_view description = "Orvane native Linux workspace client with OS-level MOXEN";
    std::string_view package_name = "orvane-desktop";
};

// A fixed desktop browser identification followed by the product token of this version.
inline constexpr std::string_view desktop_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36 OrvaneNativeDesktop/1.11.0";

// The front end's development server; the local-window guard admits http on localhost for it.
inline constexpr std::string_view dev_server_url = "http://localhost:1420/";

} // namespace orvane::shell
