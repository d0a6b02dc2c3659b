/*
 * Checks the shell's command permission table against the lists written out here, which are the
 * only source the checks trust. keys_of builds the expected keys and the table's grants are
 * checked one key at a time. permission_allows is then checked on chosen label and origin pairs,
 * window_group on labels, and opener_allows on link schemes. Each check reads the shared table
 * through permission_table() or permission_keys(), so no set-up order is needed.
 */
#include "shell/permission_keys.hpp"
#include "shell/permissions.hpp"

#include <gtest/gtest.h>
#include <set>

namespace orvane::shell {
namespace {

// A page loaded from the program itself; the splash and other local cases use it.
const PageOrigin local = PageOrigin::local();
// The page that the console windows load over https. The cases below vary the scheme, port and
// host of this origin to show that only this exact origin passes.
const PageOrigin console = PageOrigin::remote("https", ORVANE_CONSOLE_HOST, "/orvane/workspace");

// Expands a space-separated list of commands into full permission keys of the form
// plugin:service|command. For example, keys_of("event", "emit emit_to") gives
// {"plugin:event|emit", "plugin:event|emit_to"}. An empty list gives an empty set, and a repeated
// command collapses into one key.
std::set<std::string> keys_of(const std::string& service, const std::string& commands) {
    std::set<std::string> keys;
    std::size_t at = 0;
    // Each pass takes the text up to the next space, or up to the end when no space is left, then
    // steps past that space.
    while (at < commands.size()) {
        auto end = commands.find(' ', at);
        if (end == std::string::npos) {
            end = commands.size();
        }
        keys.insert("plugin:" + service + "|" + commands.substr(at, end - at));
        at = end + 1;
    }
    return keys;
}

// Every key in the table must come from exactly one of the two hand-written lists. Keys in `both`
// are allowed for the console's main window, and every key is allowed for the local splash window.
TEST(PermissionTableTest, HoldsExactlyTheListedKeys) {
    std::set<std::string> both;
    for (const auto& part : {
             keys_of("app", "bundle_type identifier name register_listener remove_listener supports_multiple_windows "
                            "version framework_version"),
             keys_of("event", "emit emit_to listen unlisten"),
             keys_of("image", "from_bytes from_path new rgba size"),
             keys_of("menu", "append create_default get insert is_checked is_enabled items new popup prepend remove "
                             "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
                             "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"),
             keys_of("notification", "batch cancel check_permissions create_channel delete_channel get_active "
                                     "get_pending is_permission_granted list_channels notify permission_state "
                                     "register_action_types register_listener remove_active remove_listener "
                                     "request_permission show"),
             keys_of("opener", "open_url reveal_item_in_dir"),
             keys_of("path", "basename dirname extname is_absolute join normalize resolve resolve_directory "
                             "resolve_external_bin"),
             keys_of("resources", "close"),
             keys_of("tray",
                     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_templated "
                     "set_icon_with_as_template set_menu set_native_icon set_show_menu_on_left_click "
                     "set_show_menu_on_right_click set_temp_dir_path set_title set_tooltip set_visible show_menu"),
             keys_of("webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"),
             keys_of("window",
                     "activity_name available_monitors current_monitor cursor_position get_all_windows hide "
                     "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable "
                     "is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
                     "is_minimizable is_minimized is_resizable is_visible monitor_from_point outer_position "
                     "outer_size primary_monitor scale_factor scene_identifier set_focus set_title show theme "
                     "title"),
         }) {
        both.insert(part.begin(), part.end());
    }
    std::set<std::string> local_only;
    for (const auto& part :
         {keys_of("deep-link", "get_current"), keys_of("dialog", "message open save"),
          keys_of("updater", "check download download_and_install install"), keys_of("window", "close")}) {
        local_only.insert(part.begin(), part.end());
    }
    // Counting the expected sets first catches a mistyped or repeated command in the lists above.
    // Such an error would shrink a set and make the size check on the table meaningless.
    ASSERT_EQ(both.size(), 120u);
    ASSERT_EQ(local_only.size(), 9u);

    const auto& grants = permission_table().grants;
    // 129 is the 120 shared keys plus the 9 local-only keys, so the table holds no key outside the
    // lists.
    EXPECT_EQ(grants.size(), 129u);
    for (const auto& [key, list] : grants) {
        const bool is_both = both.contains(key);
        EXPECT_TRUE(is_both || local_only.contains(key)) << key;
        // The console is allowed exactly the shared keys. A local-only key such as
        // plugin:dialog|open must be refused to it.
        EXPECT_EQ(permission_allows(key, "main", console), is_both) << key;
        EXPECT_TRUE(permission_allows(key, "splash", local)) << key;
        EXPECT_LE(list.size(), 6u) << key;
        // No grant is limited to particular webviews; grants only name windows.
        EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const Grant& g) { return g.webviews.empty(); }));
    }
    // The key list must be in strictly rising order, which also rules out duplicates. previous
    // starts empty, so the first key only has to be non-empty.
    std::string previous;
    for (const auto& entry : permission_keys()) {
        EXPECT_LT(previous, std::string(entry.key));
        previous = std::string(entry.key);
    }
}

// Grants for a key keep the order in which they are stated, and the window names inside a grant
// are sorted. plugin:event|listen has six grants: the first names the local tools, the third names
// the console windows, and the fourth is the first one bound to a remote origin.
TEST(PermissionTableTest, GrantsInStatedOrder) {
    const auto& grants = permission_table().grants;
    const auto& event = grants.at("plugin:event|listen");
    ASSERT_EQ(event.size(), 6u);
    EXPECT_EQ(event[0].windows, (std::vector<std::string>{"bridge", "splash", "spotlight"}));
    EXPECT_FALSE(event[1].remote.has_value());
    EXPECT_EQ(event[2].windows, (std::vector<std::string>{"detached-*", "main", "moxen-floating"}));
    EXPECT_FALSE(event[2].remote.has_value());
    ASSERT_TRUE(event[3].remote.has_value());
    EXPECT_EQ(event[3].remote->text(), "https://" ORVANE_CONSOLE_HOST "/*");
    // These per-key counts show that keys differ in how many grants reach them.
    // plugin:updater|check has a single grant.
    EXPECT_EQ(grants.at("plugin:app|version").size(), 4u);
    EXPECT_EQ(grants.at("plugin:window|show").size(), 3u);
    EXPECT_EQ(grants.at("plugin:updater|check").size(), 1u);
}

// One permission_allows decision. name becomes the test's own name, and allowed is the expected
// answer for key, label and origin.
struct AllowCase {
    const char* name;
    const char* key;
    std::string label;
    PageOrigin origin;
    bool allowed;
};

class PermissionAllowsTest : public testing::TestWithParam<AllowCase> {};

TEST_P(PermissionAllowsTest, Decides) {
    const auto& c = GetParam();
    EXPECT_EQ(permission_allows(c.key, c.label, c.origin), c.allowed);
}

// Origins must match in scheme, host and port: http and port 8443 are refused. Labels are
// case-sensitive and matched exactly, except for the "detached-" prefix, which even the bare
// prefix satisfies. Keys unknown to the table are refused for every window.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionAllowsTest,
    testing::Values(AllowCase{"console_listens", "plugin:event|listen", "main", console, true},
                    AllowCase{"console_emits", "plugin:event|emit", "main", console, true},
                    AllowCase{"console_notifies", "plugin:notification|notify", "main", console, true},
                    AllowCase{"console_opens_links", "plugin:opener|open_url", "main", console, true},
                    AllowCase{"console_shows_window", "plugin:window|show", "moxen-floating", console, true},
                    AllowCase{"console_no_updater", "plugin:updater|check", "main", console, false},
                    AllowCase{"console_no_dialog", "plugin:dialog|open", "main", console, false},
                    AllowCase{"console_no_close", "plugin:window|close", "main", console, false},
                    AllowCase{"console_no_app_command", "bridge_status", "main", console, false},
                    AllowCase{"console_over_http", "plugin:event|listen", "main",
                              PageOrigin::remote("http", ORVANE_CONSOLE_HOST, "/"), false},
                    AllowCase{"console_other_port", "plugin:notification|notify", "main",
                              PageOrigin::remote("https", ORVANE_CONSOLE_HOST, "/", "8443"), false},
                    AllowCase{"other_host", "plugin:event|listen", "main",
                              PageOrigin::remote("https", "evil.test", "/"), false},
                    AllowCase{"detached_console", "plugin:window|set_title", "detached-x", console, true},
                    AllowCase{"bare_detached_prefix", "plugin:window|show", "detached-", console, true},
                    AllowCase{"moxen_longer_label", "plugin:window|show", "moxen-floating-2", console, false},
                    AllowCase{"main_other_case", "plugin:window|show", "Main", console, false},
                    AllowCase{"splash_updates", "plugin:updater|download_and_install", "splash", local, true},
                    AllowCase{"splash_closes", "plugin:window|close", "splash", local, true},
                    AllowCase{"splash_remote_page", "plugin:app|version", "splash", console, false},
                    AllowCase{"detached_local_version", "plugin:app|version", "detached-bridge", local, true},
                    AllowCase{"detached_local_listen", "plugin:event|listen", "detached-bridge", local, true},
                    AllowCase{"detached_local_no_updater", "plugin:updater|check", "detached-bridge", local, false},
                    AllowCase{"no_global_shortcuts", "plugin:global-shortcut|register", "splash", local, false},
                    AllowCase{"unknown_key", "plugin:window|create", "splash", local, false},
                    AllowCase{"key_case", "plugin:Window|show", "splash", local, false},
                    AllowCase{"unknown_window", "plugin:event|listen", "other", local, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three label sets are checked. The local tool labels form one group, the console labels
// (including any "detached-" label) form another, and every other label, including "" and
// "detached" without the dash, belongs to no group.
TEST(WindowGroupTest, LabelsFallIntoTheGroupsTheGrantsName) {
    for (const auto* label : {"splash", "spotlight", "bridge"}) {
        EXPECT_EQ(window_group(label), "local-tools") << label;
    }
    for (const auto* label : {"main", "moxen-floating", "detached-", "detached-bridge", "detached-x-y"}) {
        EXPECT_EQ(window_group(label), "console-windows") << label;
    }
    for (const auto* label : {"", "Main", "moxen-floating-2", "splash2", "detached", "other"}) {
        EXPECT_EQ(window_group(label), "") << label;
    }
}

// Only http, https, mailto and tel links may be opened; file, ftp and javascript are refused. The
// opener service also has exactly 8 scope entries.
TEST(OpenerScopeTest, MailTelephoneAndWebOnly) {
    EXPECT_TRUE(opener_allows("https", "example.com", "/"));
    EXPECT_TRUE(opener_allows("http", "example.com", "/a"));
    EXPECT_TRUE(opener_allows("mailto", "", "a@b.test"));
    EXPECT_TRUE(opener_allows("tel", "", "+123"));
    EXPECT_FALSE(opener_allows("file", "", "/etc/passwd"));
    EXPECT_FALSE(opener_allows("ftp", "example.com", "/"));
    EXPECT_FALSE(opener_allows("javascript", "", "alert(1)"));
    EXPECT_EQ(permission_table().service_scopes.at("opener").size(), 8u);
}

} // namespace
} // namespace orvane::shell
