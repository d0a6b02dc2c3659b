/*
 * Builds the application context once from an empty input and checks its fixed parts: product
 * identity, the single splash window, the content security policy, plugin settings, the default
 * icon, the permission check and the opener scope. One context is shared by every test in the
 * suite, created before the first test and deleted after the last, so the tests only read it.
 */
#include "config/build_app_context.hpp"

#include <gtest/gtest.h>

namespace orvane::config {
namespace {

using framework::PageOrigin;

class BuildAppContextTest : public testing::Test {
protected:
    // SetUpTestSuite runs once for the suite, so build_app_context is called a single time; the
    // heap object lives until TearDownTestSuite deletes it.
    static void SetUpTestSuite() { context = new framework::AppContext(build_app_context({})); }
    static void TearDownTestSuite() { delete context; }
    static framework::AppContext* context;
};

// Null until the suite's setup runs; any test reaching it earlier would dereference null.
framework::AppContext* BuildAppContextTest::context = nullptr;

TEST_F(BuildAppContextTest, IdentityAndTheOneDeclaredWindow) {
    EXPECT_EQ(context->identity.product_name, "Orvane");
    EXPECT_EQ(context->identity.version, "1.11.0");
    EXPECT_EQ(context->identity.identifier, "app.veldaro.orvane.desktop");
    ASSERT_EQ(context->windows.size(), 1u);
    const auto& splash = context->windows.front();
    EXPECT_EQ(splash.label, "splash");
    EXPECT_EQ(splash.url.kind, framework::WebviewUrl::Kind::App);
    EXPECT_EQ(splash.url.value, "index.html");
    EXPECT_EQ(splash.title, "Orvane");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(splash.inner_size, (framework::LogicalSize{1380, 860}));
    EXPECT_EQ(splash.min_inner_size, (framework::LogicalSize{960, 620}));
    EXPECT_TRUE(splash.center && splash.visible && splash.decorations && splash.resizable);
    EXPECT_FALSE(splash.transparent || splash.always_on_top || splash.skip_taskbar);
    EXPECT_EQ(splash.background_color, (framework::Rgba{9, 9, 11, 255}));
    EXPECT_FALSE(splash.user_agent.has_value());
}

TEST_F(BuildAppContextTest, PolicyAndPluginSettings) {
    // ORVANE_SERVICE_HOST and ORVANE_CONSOLE_HOST must expand to string literals, since they are
    // joined to the neighbouring literals at compile time.
    EXPECT_TRUE(context->csp.starts_with("default-src 'self'; connect-src 'self' https://" ORVANE_SERVICE_HOST
                                         " https://" ORVANE_CONSOLE_HOST ";"));
    EXPECT_EQ(context->plugins.deep_link_schemes, std::vector<std::string>{"orvane"});
    EXPECT_EQ(context->plugins.updater_endpoints,
              std::vector<std::string>{"https://" ORVANE_SERVICE_HOST "/api/releases/latest?target=windows-x86_64"});
    EXPECT_FALSE(context->plugins.updater_pubkey.empty());
    // The parsed updater key and the raw plugin JSON it came from must hold the same value.
    EXPECT_EQ(context->plugins.raw["updater"]["pubkey"], context->plugins.updater_pubkey);
}

TEST_F(BuildAppContextTest, DefaultIconAtStandardSize) {
    ASSERT_TRUE(context->default_window_icon.has_value());
    EXPECT_EQ(context->default_window_icon->width, 32u);
    EXPECT_EQ(context->default_window_icon->height, 32u);
}

// permission_check takes a permission key, a window label and the page's origin. The console over
// https may listen for events but not check for updates, while http, another host or an unparsable
// address gets nothing. The updater check is granted to the splash window on the local page only,
// and bridge_status is refused even there.
TEST_F(BuildAppContextTest, PermissionCheckOverPageOrigins) {
    const auto& allows = context->permission_check;
    const PageOrigin console{PageOrigin::Kind::Remote, "https://" ORVANE_CONSOLE_HOST "/orvane/workspace?app=desktop"};
    const PageOrigin local{PageOrigin::Kind::Local, "orvane-app://orvane.localhost/index.html"};
    EXPECT_TRUE(allows("plugin:event|listen", "main", console));
    EXPECT_FALSE(allows("plugin:updater|check", "main", console));
    EXPECT_FALSE(
        allows("plugin:event|listen", "main", PageOrigin{PageOrigin::Kind::Remote, "http://" ORVANE_CONSOLE_HOST "/"}));
    EXPECT_FALSE(allows("plugin:event|listen", "main", PageOrigin{PageOrigin::Kind::Remote, "https://evil.test/"}));
    EXPECT_FALSE(allows("plugin:event|listen", "main", PageOrigin{PageOrigin::Kind::Remote, "not a url"}));
    // The console grant names no port: the console host on another port gets nothing; its default port written
    // out is still the default.
    for (const char* key : {"plugin:notification|notify", "plugin:opener|open_url", "plugin:window|set_title"}) {
        // Each key is tried on both ports, so a grant that ignored the port would fail the first
        // expectation.
        EXPECT_FALSE(
            allows(key, "main", PageOrigin{PageOrigin::Kind::Remote, "https://" ORVANE_CONSOLE_HOST ":8443/x"}))
            << key;
        EXPECT_TRUE(allows(key, "main", PageOrigin{PageOrigin::Kind::Remote, "https://" ORVANE_CONSOLE_HOST ":443/x"}))
            << key;
    }
    EXPECT_TRUE(allows("plugin:updater|check", "splash", local));
    EXPECT_FALSE(allows("plugin:updater|check", "detached-x", local));
    EXPECT_FALSE(allows("bridge_status", "splash", local));
}

// The opener accepts http, https, mailto and tel addresses; file, ftp and text that does not parse
// are refused.
TEST_F(BuildAppContextTest, OpenerScope) {
    const auto& scope = context->opener_scope;
    EXPECT_TRUE(scope("https://example.com/a"));
    EXPECT_TRUE(scope("http://localhost:3000/"));
    EXPECT_TRUE(scope("mailto:someone@example.com"));
    EXPECT_TRUE(scope("tel:+123"));
    EXPECT_FALSE(scope("file:///etc/passwd"));
    EXPECT_FALSE(scope("ftp://example.com/"));
    EXPECT_FALSE(scope("not a url"));
}

} // namespace
} // namespace orvane::config
