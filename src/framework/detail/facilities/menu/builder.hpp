#pragma once

#include "framework/detail/core/page_call.hpp"
#include "framework/detail/facilities/menu/menu_model.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail::menu {

using NodeResult = std::expected<std::shared_ptr<MenuNode>, std::string>;

// Makes menus and items from the options a page gives, each item wired to the page's handler channel.
struct Builder {
    const PageCall& call;

    // The "handler" channel of `options`, if it names one.
    std::expected<std::optional<PageChannel>, std::string> handler_of(const Json& options) const;
    void wire(MenuNode& node, const std::optional<PageChannel>& handler, const std::string& predefined = {}) const;
    // An item given as [rid, kind] (an existing resource) or as options (a new item).
    NodeResult item(const Json& spec, const std::optional<PageChannel>& inherited) const;
    NodeResult make(MenuKind kind, const Json& options, const std::optional<PageChannel>& handler) const;
    NodeResult predefined(const std::shared_ptr<MenuItemNode>& node, const Json& options,
                          const std::optional<PageChannel>& handler) const;
    NodeResult container(MenuKind kind, const std::string& item_id, const Json& options,
                         const std::optional<PageChannel>& handler) const;
    std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string>
    items(const MenuContainerNode& parent, const Json& list, const std::optional<PageChannel>& handler) const;
};

// The default menu bar: File, Edit, View, Window and Help of predefined items.
std::shared_ptr<MenuContainerNode> make_default(const PageCall& call);

// plugin:menu|new
void menu_new(const PageCall& call);

} // namespace orvane::framework::detail::menu
