/*
 * Shared behaviour of menu nodes: mapping kinds to and from their page names, updating icons,
 * counting memory, keeping a QMenu and its menu bars in step with the items list, searching the
 * tree, and reading a container resource from a page argument. rebuild is where the items are
 * pushed to Qt, so a change to a container's items is followed by a call to it.
 */
#include "framework/detail/facilities/menu/menu_model.hpp"

#include "framework/detail/core/runtime.hpp"

#include <array>
#include <utility>

namespace orvane::framework::detail {

namespace {

// One table serves both directions, so each name stays paired with its kind.
constexpr std::array<std::pair<MenuKind, const char*>, 6> kKinds{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
}};

} // namespace

const char* menu_kind_name(MenuKind kind) {
    for (const auto& [k, name] : kKinds) {
        if (k == kind) {
            return name;
        }
    }
    // A kind missing from the table gets an empty name.
    return "";
}

std::optional<MenuKind> parse_menu_kind(std::string_view name) {
    for (const auto& [k, text] : kKinds) {
        if (name == text) {
            return k;
        }
    }
    return std::nullopt;
}

// Sets the Qt icon first, then keeps the image so that held() counts its pixels. A top-level Menu
// has no action, so it only keeps the pixels.
void MenuNode::set_icon(QImage image) {
    if (QAction* shown = action()) {
        shown->setIcon(icon_from(image));
    }
    icon_pixels = std::move(image);
}

// Counts the container's own icon, then recurses through its items, so items of nested submenus
// count too. An item shared by two menus is reported by each of them.
void MenuContainerNode::held(std::vector<HeldBlock>& blocks) const {
    MenuNode::held(blocks);
    for (const auto& item : items) {
        item->held(blocks);
    }
}

// Empties and hides each bar this menu was shown on that still exists, then forgets all of them.
bool MenuContainerNode::withdraw() {
    for (const auto& bar : bars) {
        if (bar) {
            bar->clear();
            bar->hide();
        }
    }
    bars.clear();
    return true;
}

void MenuContainerNode::rebuild() {
    // Clearing first keeps actions from being added twice when rebuild runs after each change.
    menu->clear();
    for (const auto& item : items) {
        menu->addAction(item->action());
    }
    // A destroyed QMenuBar leaves a null QPointer, and such entries are dropped before the bars
    // are refilled.
    std::erase_if(bars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
    for (const auto& bar : bars) {
        bar->clear();
        for (const auto& item : items) {
            bar->addAction(item->action());
        }
    }
}

// Recurses through submenus, so a node is found whether it is this container, a direct item or any
// deeper descendant.
bool MenuContainerNode::contains(const MenuNode* node) const {
    if (node == this) {
        return true;
    }
    for (const auto& item : items) {
        if (item.get() == node) {
            return true;
        }
        if (const auto* sub = dynamic_cast<const MenuContainerNode*>(item.get());
            sub != nullptr && sub->contains(node)) {
            return true;
        }
    }
    return false;
}

// Each item is checked before the search descends into it. If two items share an id, the one met
// first in depth-first order wins.
std::shared_ptr<MenuNode> MenuContainerNode::find(const std::string& item_id) const {
    for (const auto& item : items) {
        if (item->id == item_id) {
            return item;
        }
        if (const auto* sub = dynamic_cast<const MenuContainerNode*>(item.get())) {
            if (auto found = sub->find(item_id)) {
                return found;
            }
        }
    }
    return nullptr;
}

// An absent or null key answers a null pointer, not an error, so a caller can treat the menu as
// optional.
std::expected<std::shared_ptr<MenuContainerNode>, std::string> menu_container_arg(const PageCall& call,
                                                                                  const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return nullptr;
    }
    // [rid, kind] as pages pass an existing menu, or the bare id.
    const Json* rid = &*found;
    // For [rid, kind], the first element is taken as the rid. Any other array fails the number
    // check below.
    if (found->is_array() && found->size() == 2) {
        rid = &(*found)[0];
    }
    if (!rid->is_number_unsigned()) {
        return std::unexpected("invalid type for key " + std::string(key) + ": expected a menu as [rid, kind]");
    }
    // A null result from the lookup, whatever its cause, is reported as a resource that is not
    // open.
    auto menu = call.runtime.resources().get<MenuContainerNode>(call.owner(), rid->get<std::uint64_t>());
    if (!menu) {
        return std::unexpected("menu resource " + std::to_string(rid->get<std::uint64_t>()) + " is not open");
    }
    return menu;
}

} // namespace orvane::framework::detail
