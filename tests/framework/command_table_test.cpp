// The framework's command table against the permission table: every key a page can be granted has exactly one row,
// and the rows that name a window say so, so the scope check sees every target.
#include "framework/detail/facilities/facilities.hpp"
#include "shell/permissions.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using orvane::framework::detail::Command;
using orvane::framework::detail::framework_commands;

// Indexes framework_commands by key. A duplicate key is reported but the run goes on, keeping the
// first row.
std::map<std::string, Command> by_key() {
    std::map<std::string, Command> rows;
    for (auto& command : framework_commands()) {
        EXPECT_TRUE(rows.emplace(command.key, command).second) << "two rows for " << command.key;
    }
    return rows;
}

// Checks both ways, so neither table can hold a key the other lacks.
TEST(FrameworkCommandTable, OneRowForEveryGrantedKey) {
    const auto rows = by_key();
    for (const auto& [key, grants] : orvane::shell::permission_table().grants) {
        EXPECT_TRUE(rows.contains(key)) << key << " is granted but has no row";
    }
    for (const auto& [key, row] : rows) {
        EXPECT_TRUE(orvane::shell::permission_table().grants.contains(key)) << key << " has a row but no grant";
    }
}

// Each listed command must name the argument that holds its target window. set_as_app_menu must
// mark every window. The last four rows must have neither, so they reach no window.
TEST(FrameworkCommandTable, RowsThatNameAWindowDeclareTheirArgument) {
    const auto rows = by_key();
    const std::map<std::string, std::string> named{
        {"plugin:window|show", "label"},
        {"plugin:window|set_title", "label"},
        {"plugin:window|internal_toggle_maximize", "label"},
        {"plugin:window|current_monitor", "label"},
        {"plugin:webview|internal_toggle_devtools", "label"},
        {"plugin:webview|webview_size", "label"},
        {"plugin:menu|popup", "window"},
        {"plugin:menu|set_as_window_menu", "window"},
        {"plugin:event|emit_to", "target"},
    };
    for (const auto& [key, argument] : named) {
        // The ASSERT stops the loop before rows.at is reached for a missing key, where it would
        // throw.
        ASSERT_TRUE(rows.contains(key)) << key;
        const auto& target = rows.at(key).target;
        // argument is a C string where null means no named argument, so it is checked before a
        // std::string is built from it.
        ASSERT_NE(target.argument, nullptr) << key;
        EXPECT_EQ(std::string(target.argument), argument) << key;
    }
    EXPECT_TRUE(rows.at("plugin:menu|set_as_app_menu").target.every_window);
    for (const auto* key : {"plugin:image|new", "plugin:event|emit", "plugin:tray|new", "plugin:resources|close"}) {
        EXPECT_EQ(rows.at(key).target.argument, nullptr) << key;
        EXPECT_FALSE(rows.at(key).target.every_window) << key;
    }
}

} // namespace
