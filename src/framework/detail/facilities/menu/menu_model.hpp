#pragma once

#include "framework/detail/core/image_icon.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/resource_table.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail {

enum class MenuKind { Menu, MenuItem, Predefined, Submenu, Check, Icon };

const char* menu_kind_name(MenuKind kind);
std::optional<MenuKind> parse_menu_kind(std::string_view name);

// A menu or menu item a page made. Items are QActions; a menu or submenu is a QMenu whose actions are its
// items, shown also by every menu bar it was set on. The same item may sit in several menus.
inline constexpr ResourceKind kMenuKind{"menu", 2048};

class MenuNode : public Resource {
public:
    MenuNode(MenuKind kind, std::string id) : kind(kind), id(std::move(id)) {}
    const MenuKind kind;
    const std::string id;
    // The action that stands for this node inside a parent; null for a top-level menu.
    virtual QAction* action() = 0;
    // Shows `image` as the node's icon (none for a null image); the icon shares the image's pixels.
    void set_icon(QImage image);
    void held(std::vector<HeldBlock>& blocks) const override { hold_pixels(icon_pixels, blocks); }

    // The pixels behind the icon, kept to count them against the page's bound.
    QImage icon_pixels;
};

class MenuItemNode final : public MenuNode {
public:
    MenuItemNode(MenuKind kind, std::string id) : MenuNode(kind, std::move(id)), action_(new QAction()) {}
    QAction* action() override { return action_.get(); }
    ResourceKind resource_kind() const override { return kMenuKind; }

private:
    std::unique_ptr<QAction> action_;
};

class MenuContainerNode final : public MenuNode {
public:
    MenuContainerNode(MenuKind kind, std::string id) : MenuNode(kind, std::move(id)), menu(new QMenu()) {}
    QAction* action() override { return kind == MenuKind::Submenu ? menu->menuAction() : nullptr; }

    // Shows `items` again in the menu and in every live menu bar.
    void rebuild();
    bool withdraw() override;
    ResourceKind resource_kind() const override { return kMenuKind; }
    // Its own icon and everything its items hold: items whose ids the page closed still live here.
    void held(std::vector<HeldBlock>& blocks) const override;
    // Whether `node` is this container or sits anywhere below it.
    bool contains(const MenuNode* node) const;
    // Depth-first search by item id.
    std::shared_ptr<MenuNode> find(const std::string& item_id) const;

    std::unique_ptr<QMenu> menu;
    std::vector<std::shared_ptr<MenuNode>> items;
    std::vector<QPointer<QMenuBar>> bars;
};

// The QMenu of a menu or submenu resource the calling page holds, for the tray's use.
std::expected<std::shared_ptr<MenuContainerNode>, std::string> menu_container_arg(const PageCall& call,
                                                                                  const Json& args, const char* key);

} // namespace orvane::framework::detail
