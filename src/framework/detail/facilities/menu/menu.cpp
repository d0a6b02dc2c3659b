/*
 * Registers the menu facility's page commands. A table maps each command name to its handler and
 * is then turned into command rows under the "menu" prefix. Most entries forward to the builders
 * and editors in the menu namespace; small ones such as listing items, finding by id and reading
 * enabled or checked state are written inline. Once the rows exist, popup and set_as_window_menu
 * get a window target and set_as_app_menu is marked for every window.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/detail/facilities/menu/builder.hpp"
#include "framework/detail/facilities/menu/item_editing.hpp"
#include "framework/detail/facilities/menu/node_arg.hpp"
#include "framework/detail/facilities/menu/popups_and_bars.hpp"

namespace orvane::framework::detail {

namespace {

using namespace menu;

// The table is built once, on first use, as a function-local static.
const PageCommands& commands() {
    static const PageCommands table{
        {"new", menu_new},
        {"create_default",
         [](const PageCall& c) {
             const auto menu = make_default(c);
             // The new menu becomes a page resource. The answer is [rid, id], without the kind
             // that node_ref would add.
             const auto rid = c.runtime.resources().add(c.owner(), menu);
             rid ? c.ok(Json::array({*rid, menu->id})) : c.fail(rid.error());
         }},
        {"append", [](const PageCall& c) { insert_items(c, std::nullopt); }},
        {"prepend", [](const PageCall& c) { insert_items(c, 0); }},
        {"insert",
         [](const PageCall& c) {
             // A bad position fails before any item is read.
             const auto position = size_arg(c.args, "position");
             position ? insert_items(c, *position) : c.fail(position.error());
         }},
        {"remove", remove_item},
        {"remove_at", remove_at},
        {"items",
         [](const PageCall& c) {
             // Lists only the direct items, each as [rid, item id, kind].
             if (const auto menu = node_of<MenuContainerNode>(c)) {
                 Json list = Json::array();
                 for (const auto& item : menu->items) {
                     list.push_back(node_ref(c, item));
                 }
                 c.ok(std::move(list));
             }
         }},
        {"get",
         [](const PageCall& c) {
             const auto menu = node_of<MenuContainerNode>(c);
             if (!menu) {
                 return;
             }
             const auto id = string_arg(c.args, "id");
             if (!id) {
                 return c.fail(id.error());
             }
             // find searches nested submenus depth-first. An unknown id answers null instead of
             // failing.
             const auto found = menu->find(*id);
             c.ok(found ? node_ref(c, found) : Json());
         }},
        {"popup", popup},
        {"set_as_app_menu", set_as_app_menu},
        {"set_as_window_menu", set_as_window_menu},
        // The application's Window and Help menus of another desktop; here nothing to do.
        {"set_as_windows_menu_for_nsapp",
         [](const PageCall& c) {
             // No work is done, but rid must still name a container, so a wrong argument fails as
             // it does on other commands.
             if (node_of<MenuContainerNode>(c)) {
                 c.ok();
             }
         }},
        {"set_as_help_menu_for_nsapp",
         [](const PageCall& c) {
             if (node_of<MenuContainerNode>(c)) {
                 c.ok();
             }
         }},
        {"text", text_of},
        {"set_text", set_text},
        {"is_enabled",
         [](const PageCall& c) {
             if (const auto node = node_of(c)) {
                 // A top-level Menu has no action and so no enabled state to report.
                 node->action() == nullptr ? c.fail("a Menu cannot be enabled or disabled")
                                           : c.ok(node->action()->isEnabled());
             }
         }},
        {"set_enabled", set_enabled},
        {"set_accelerator", set_accelerator},
        {"is_checked",
         [](const PageCall& c) {
             if (const auto node = node_of<MenuItemNode>(c)) {
                 // node_of has already refused containers. Among items, only a Check item answers
                 // a checked state.
                 node->kind == MenuKind::Check ? c.ok(node->action()->isChecked())
                                               : c.fail("only a Check item can be checked");
             }
         }},
        {"set_checked", set_checked},
        {"set_icon", set_icon},
    };
    return table;
}

} // namespace

CommandTable menu_commands() {
    // The loop picks commands out by their full keys, such as plugin:menu|popup.
    auto table = rows("menu", commands());
    for (auto& command : table) {
        if (command.key == "plugin:menu|popup" || command.key == "plugin:menu|set_as_window_menu") {
            // Both commands act on one window, which the handlers read from the call's "window"
            // argument.
            command.target = Target{"window", "window"};
        } else if (command.key == "plugin:menu|set_as_app_menu") {
            // Matches set_as_app_menu, which installs the menu bar on each window slot.
            command.target.every_window = true;
        }
    }
    return table;
}

} // namespace orvane::framework::detail
