// The scope rule and the per-page resource table, without a running application.
#include "framework/detail/core/event_hub.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/page_origin.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvane::framework;
using namespace orvane::framework::detail;

// Builds a context whose window_group puts "main", "moxen-floating" and any label starting with
// "detached-" in one group and "splash", "spotlight" and "bridge" in another. Any other label maps
// to an empty string, which the tests treat as belonging to no group.
AppContext grouped() {
    AppContext context;
    context.window_group = [](std::string_view label) -> std::string {
        if (label == "main" || label == "moxen-floating" || label.starts_with("detached-")) {
            return "console-windows";
        }
        if (label == "splash" || label == "spotlight" || label == "bridge") {
            return "local-tools";
        }
        return {};
    };
    return context;
}

// One row of the scope table. `target` says where the command reads its window from, and `refusal`
// is the exact expected message, or nullopt when the call is let through.
struct ScopeCase {
    const char* name;
    Target target;
    Json args;
    std::optional<std::string> refusal;
};

// The caller is "main". A missing or null label resolves to the caller itself. A label in another
// group is refused, as is a label in no group, and the message names the target's kind (window or
// webview). A Target with a key reads the label nested under that argument. A non-string label is
// not refused here, so the handler reports it. kCallerOnly reads no argument, so the "splash" in
// args has no effect. A target flagged as acting on every window is refused outright, and the
// refusal names the command.
TEST(FrameworkScope, ConsoleCallerReachesOnlyItsGroup) {
    const AppContext context = grouped();
    const std::vector<ScopeCase> cases{
        {"own window by label", kLabelledWindow, {{"label", "main"}}, std::nullopt},
        {"same group", kLabelledWindow, {{"label", "detached-x"}}, std::nullopt},
        {"the caller's own by default", kLabelledWindow, Json::object(), std::nullopt},
        {"null is the caller's own", kLabelledWindow, {{"label", nullptr}}, std::nullopt},
        {"other group", kLabelledWindow, {{"label", "splash"}}, "window `splash` is not in this page's window group"},
        {"no group at all",
         kLabelledWindow,
         {{"label", "nowhere"}},
         "window `nowhere` is not in this page's window group"},
        {"web view of the other group",
         kLabelledWebview,
         {{"label", "bridge"}},
         "webview `bridge` is not in this page's window group"},
        {"target as an object",
         Target{"target", "window"},
         {{"target", {{"label", "spotlight"}}}},
         "window `spotlight` is not in this page's window group"},
        {"a wrong type is the handler's error", kLabelledWindow, {{"label", 5}}, std::nullopt},
        {"no target argument read", kCallerOnly, {{"label", "splash"}}, std::nullopt},
        {"every window", Target{nullptr, "window", true}, Json::object(),
         "Command plugin:menu|set_as_app_menu acts on every window and is not allowed to this page"},
    };
    for (const auto& c : cases) {
        // Every row uses the same command name, so the every-window message at the end of the
        // table must carry that name.
        const Command command{"plugin:menu|set_as_app_menu", c.target, {}};
        // c.name is streamed into the failure message so a failing row can be identified among the
        // eleven.
        EXPECT_EQ(scope_refusal(context, "main", command, c.args), c.refusal) << c.name;
    }
}

// A default AppContext sets no window_group, so a label is grouped only with itself.
TEST(FrameworkScope, WithoutGroupsEveryWindowIsItsOwn) {
    const AppContext context;
    EXPECT_TRUE(same_window_group(context, "main", "main"));
    EXPECT_FALSE(same_window_group(context, "main", "moxen-floating"));
    EXPECT_FALSE(same_window_group(grouped(), "other", "nowhere")) << "no group is no shared group";
}

// What a window of the confined group shows never widens its reach: its own pages, a loopback page or any other
// origin there are confined alike; outside it the origin alone decides.
TEST(FrameworkScope, ConfinedByWindowGroupWhateverThePage) {
    // With the console group confined, every page shown in one of its windows is confined,
    // whatever its origin. Outside that group the origin decides: the app's own page is not
    // confined and the https console page is. A loopback page is confined exactly when
    // counts_dev_server_pages() is false, and an unknown label falls back to the origin alone.
    AppContext context = grouped();
    context.confined_group = "console-windows";
    const std::string own = "orvane-app://orvane.localhost/index.html#/bridge";
    const std::string loopback = "http://localhost:8765/x.html";
    const std::string console = "https://console.orvane.test/orvane/workspace";
    struct Case {
        const char* label;
        // A reference into the three locals above. Each Case in the braced list is copied, but it
        // still points at strings that live for the whole test.
        const std::string& page;
        bool confined;
    };
    for (const Case c : {Case{"main", own, true}, Case{"main", loopback, true}, Case{"main", console, true},
                         Case{"moxen-floating", own, true}, Case{"detached-bridge", own, true},
                         Case{"splash", own, false}, Case{"bridge", own, false}, Case{"splash", console, true},
                         Case{"splash", loopback, !counts_dev_server_pages()}, Case{"unnamed", own, false},
                         Case{"unnamed", console, true}}) {
        EXPECT_EQ(is_confined(context, c.label, classify_page_origin(c.page)), c.confined) << c.label << " " << c.page;
    }
    // Clearing confined_group switches the window-group rule off, so "main" showing the app's own
    // page stops being confined.
    context.confined_group.clear();
    EXPECT_FALSE(is_confined(context, "main", classify_page_origin(own)))
        << "no confined group: the origin alone decides";
}

TEST(FrameworkScope, ProgramEventsAreListedByTheContext) {
    AppContext context;
    context.program_events = {"orvane://main-ready", "bridge://status"};
    EXPECT_TRUE(is_program_event(context, "bridge://status"));
    EXPECT_FALSE(is_program_event(context, "bridge://status2"));
    EXPECT_FALSE(is_program_event(context, "orvane://command-palette"));
}

// The first Audience field is the target window and the second is the emitting window. An empty
// audience reaches every window, and a target alone reaches only that window. A source alone
// reaches its window group, or only itself when it has no group. With both set, only the target is
// reached.
TEST(FrameworkEvents, AConfinedBroadcastStaysInItsWindowGroup) {
    const AppContext context = grouped();
    struct Case {
        const char* name;
        Audience audience;
        std::vector<std::string> heard_in;
    };
    // `heard` is filled in this order, so each expected list must follow the same order.
    const std::vector<std::string> windows{"main", "detached-1", "moxen-floating", "splash", "bridge", "nowhere"};
    const std::vector<Case> cases{
        {"the program's own event", {}, windows},
        {"emit_to a window", {"splash", std::nullopt}, {"splash"}},
        {"a console page's emit", {std::nullopt, "main"}, {"main", "detached-1", "moxen-floating"}},
        {"from a detached console window", {std::nullopt, "detached-1"}, {"main", "detached-1", "moxen-floating"}},
        {"a console page's emit_to its own group", {"detached-1", "main"}, {"detached-1"}},
        {"a page in no group hears only itself", {std::nullopt, "nowhere"}, {"nowhere"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> heard;
        for (const auto& window : windows) {
            if (reaches_window(context, c.audience, window)) {
                heard.push_back(window);
            }
        }
        EXPECT_EQ(heard, c.heard_in) << c.name;
    }
}

TEST(FrameworkEvents, NativeListenersHearBroadcastsButNoEventForAWindow) {
    const AppContext context = grouped();
    ResourceTable resources;
    EventHub hub;
    std::vector<Json> heard;
    const auto id =
        hub.add_native_listener("deep-link://new-url", [&](const Json& payload) { heard.push_back(payload); });
    hub.deliver(resources, context, "deep-link://new-url", "confined", Audience{std::nullopt, "main"});
    hub.deliver(resources, context, "deep-link://new-url", "targeted", Audience{"splash", std::nullopt});
    hub.deliver(resources, context, "other-event", "other", {});
    hub.deliver(resources, context, "deep-link://new-url", "broadcast", {});
    // Payloads arrive in delivery order, so "confined" comes before "broadcast".
    EXPECT_EQ(heard, (std::vector<Json>{"confined", "broadcast"}));
    EXPECT_TRUE(hub.remove_native(id));
    hub.deliver(resources, context, "deep-link://new-url", "after", {});
    EXPECT_EQ(heard.size(), 2u) << "a removed listener hears nothing more";
    // An id can be removed only once; the second attempt reports false.
    EXPECT_FALSE(hub.remove_native(id));
}

// Holds `bytes` of memory of its own, or the block at `shared` (as an icon shares an image's pixels).
class Counted final : public Resource {
public:
    // at_ is either the shared block or the object's own address, so each unshared Counted reports
    // a distinct block and two sharers report the same one.
    Counted(ResourceKind kind, std::size_t bytes, int* closed, const void* shared = nullptr)
        : kind_(kind.name), per_page_(kind.per_page), bytes_(bytes), closed_(closed),
          at_(shared != nullptr ? shared : this) {}
    // Counts calls into *closed_, so tests can see exactly when the table closes a resource.
    void on_close(ResourceTable&) override { ++*closed_; }
    ResourceKind resource_kind() const override { return {kind_, per_page_}; }
    // Zero bytes reports no block at all, so such resources count only toward their kind's
    // per-page limit.
    void held(std::vector<HeldBlock>& blocks) const override {
        if (bytes_ > 0) {
            blocks.push_back({at_, bytes_});
        }
    }

private:
    std::string kind_;
    std::size_t per_page_;
    std::size_t bytes_;
    int* closed_;
    const void* at_;
};

// Counts are kept per page and per kind. The ninth tray on a page is refused, but another page of
// the same window and another kind are each admitted.
TEST(FrameworkResources, LimitsPerPageAndKind) {
    ResourceTable table;
    int closed = 0;
    const auto page = page_key("main", "doc1");
    const ResourceKind tray{"tray", 8};
    for (std::size_t i = 0; i < tray.per_page; ++i) {
        ASSERT_TRUE(table.add(page, std::make_shared<Counted>(tray, 0, &closed)));
    }
    const auto over = table.add(page, std::make_shared<Counted>(tray, 0, &closed));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "this page holds too many tray resources (at most 8)");
    EXPECT_TRUE(table.add(page_key("main", "doc2"), std::make_shared<Counted>(tray, 0, &closed)))
        << "another page of the same window has limits of its own";
    EXPECT_TRUE(table.add(page, std::make_shared<Counted>(ResourceKind{"image"}, 0, &closed))) << "another kind";

    const auto half = ResourceTable::kMaxBytesPerPage / 2;
    EXPECT_TRUE(table.add(page, std::make_shared<Counted>(ResourceKind{"image"}, half, &closed)));
    EXPECT_TRUE(table.add(page, std::make_shared<Counted>(ResourceKind{"image"}, half, &closed)));
    const auto too_much = table.add(page, std::make_shared<Counted>(ResourceKind{"image"}, 1, &closed));
    ASSERT_FALSE(too_much);
    EXPECT_EQ(too_much.error(), "this page's resources would take more than 256 MiB");
    // Neither a refused add nor a held resource triggers on_close.
    EXPECT_EQ(closed, 0);
}

// The image takes the cap minus 16 bytes, and each icon reports that same block at the image's
// address. The block is counted once per page however many holders name it.
TEST(FrameworkResources, SharedMemoryCountsOncePerPageWhileAnyHolderKeepsIt) {
    ResourceTable table;
    int closed = 0;
    const auto page = page_key("main", "doc");
    const auto most = ResourceTable::kMaxBytesPerPage - 16;
    const auto image = std::make_shared<Counted>(ResourceKind{"image"}, most, &closed);
    const auto image_id = *table.add(page, image);

    // Icons of the image's own pixels: any number of them fit.
    std::vector<std::uint64_t> icons;
    for (int i = 0; i < 4; ++i) {
        // The icon claims `most` bytes at image.get(), the image's own block, so the page total
        // stays at most.
        const auto icon = table.add(page, std::make_shared<Counted>(ResourceKind{"menu"}, most, &closed, image.get()));
        ASSERT_TRUE(icon) << icon.error();
        icons.push_back(*icon);
    }
    // admits_memory only checks the blocks and adds nothing, so asking about an already held block
    // costs no room.
    EXPECT_TRUE(table.admits_memory(page, {{image.get(), most}})) << "a block the page holds already";
    const auto copy = table.add(page, std::make_shared<Counted>(ResourceKind{"menu"}, 32, &closed));
    ASSERT_FALSE(copy) << "pixels of its own";
    EXPECT_EQ(copy.error(), "this page's resources would take more than 256 MiB");
    EXPECT_FALSE(table.admits_memory(page, {{&closed, 32}}));
    // admits also checks the tray count, which is zero here, so memory decides: 32 new bytes go 16
    // over the cap, while 16 bytes exactly fill it.
    EXPECT_FALSE(table.admits(page, {"tray", 8}, {{&closed, 32}}));
    EXPECT_TRUE(table.admits(page, {"tray", 8}, {{&closed, 16}}));
    // On a page holding nothing, the same block counts afresh for that page.
    EXPECT_TRUE(
        table.add(page_key("main", "other"), std::make_shared<Counted>(ResourceKind{"menu"}, 32, &closed, image.get())))
        << "another page counts the block for itself";

    // The image's id goes, its pixels stay as long as one icon shows them.
    ASSERT_TRUE(table.close(page, image_id));
    // Closes three of the four icons. The last one still holds the block, so 32 new bytes stay
    // refused.
    for (std::size_t i = 0; i + 1 < icons.size(); ++i) {
        ASSERT_TRUE(table.close(page, icons[i]));
    }
    EXPECT_FALSE(table.admits_memory(page, {{&closed, 32}}));
    ASSERT_TRUE(table.close(page, icons.back()));
    // With no holder left, the block is released and the page can take the whole cap again.
    EXPECT_TRUE(table.admits_memory(page, {{&closed, ResourceTable::kMaxBytesPerPage}}));
}

// The limit is taken from the kind itself, and the message gives 256. The refusal names
// "listener", the part before the colon, but the count is kept per full name, so
// "listener:notification" still fits.
TEST(FrameworkResources, SortsOfAKindAreCountedApartAndNamedAsTheKind) {
    ResourceTable table;
    int closed = 0;
    const auto page = page_key("main", "doc");
    const std::size_t limit = ResourceKind{"listener:event"}.per_page;
    for (std::size_t i = 0; i < limit; ++i) {
        ASSERT_TRUE(table.add(page, std::make_shared<Counted>(ResourceKind{"listener:event"}, 0, &closed)));
    }
    const auto over = table.add(page, std::make_shared<Counted>(ResourceKind{"listener:event"}, 0, &closed));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "this page holds too many listener resources (at most 256)");
    EXPECT_TRUE(table.add(page, std::make_shared<Counted>(ResourceKind{"listener:notification"}, 0, &closed)))
        << "another sort has a limit of its own";
}

// An id belongs to the page that added it. A later page of the same window cannot find it, and a
// page of another window cannot close it.
TEST(FrameworkResources, PagesOwnTheirIdsAndTakeThemAlongWhenTheyGo) {
    ResourceTable table;
    int closed = 0;
    const auto old_page = page_key("main", "old");
    const auto new_page = page_key("main", "new");
    const auto other_window = page_key("splash", "doc");
    const auto a = *table.add(old_page, std::make_shared<Counted>(ResourceKind{"image"}, 0, &closed));
    const auto b = *table.add(new_page, std::make_shared<Counted>(ResourceKind{"image"}, 0, &closed));
    const auto c = *table.add(other_window, std::make_shared<Counted>(ResourceKind{"image"}, 0, &closed));
    // The window label can be read back from a page key.
    EXPECT_EQ(page_window(old_page), "main");

    EXPECT_EQ(table.find(new_page, a), nullptr) << "a later page of the same window";
    EXPECT_FALSE(table.close(other_window, a)) << "a page of another window";
    EXPECT_EQ(closed, 0);

    // Drops every page of "main" except new_page, returning the one dropped resource and calling
    // its on_close.
    EXPECT_EQ(table.drop_window("main", new_page).size(), 1u);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(table.find(old_page, a), nullptr);
    EXPECT_NE(table.find(new_page, b), nullptr) << "the page that stays keeps its own";
    // Without a page to keep, the window's remaining resource goes too. The other window's
    // resource is untouched.
    EXPECT_EQ(table.drop_window("main").size(), 1u);
    EXPECT_NE(table.find(other_window, c), nullptr);
    EXPECT_EQ(closed, 2);
}

} // namespace
