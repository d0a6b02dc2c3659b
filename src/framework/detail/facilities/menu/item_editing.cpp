/*
 * Page commands that change a menu or item after it was made: adding and removing items, and
 * reading or setting an item's text, enabled state, accelerator, check mark and icon. Each command
 * resolves its target with node_of, which has already reported the failure when it returns null,
 * so a handler only returns on null. Changes to a container's items vector are then pushed to Qt
 * by rebuild, which refills the QMenu and every live menu bar. Text, state and icon changes go
 * straight to the node's QAction or QMenu. Additions are checked against the page's memory bound
 * before anything is inserted.
 */
#include "framework/detail/facilities/menu/item_editing.hpp"

#include "framework/detail/facilities/image.hpp"
#include "framework/detail/facilities/menu/accelerators.hpp"
#include "framework/detail/facilities/menu/builder.hpp"
#include "framework/detail/facilities/menu/node_arg.hpp"

#include <algorithm>

namespace orvane::framework::detail::menu {

// Builds every new node first, then checks memory, and only then inserts. A bad spec or a refused
// admission therefore leaves the menu as it was.
void insert_items(const PageCall& call, std::optional<std::size_t> position) {
    const auto parent = node_of<MenuContainerNode>(call);
    if (!parent) {
        return;
    }
    const auto list = any_arg(call.args, "items");
    if (!list) {
        return call.fail(list.error());
    }
    // A single spec is wrapped in a one-element array so that one path handles both forms. No
    // handler is inherited here, so each item's own options decide its channel.
    const auto made = Builder{call}.items(*parent, list->is_array() ? *list : Json::array({*list}), std::nullopt);
    if (!made) {
        return call.fail(made.error());
    }
    // Collects the pixel blocks of every new node, nested submenu items included, so that the
    // page's bound is asked about all of them at once.
    std::vector<HeldBlock> adding;
    for (const auto& node : *made) {
        node->held(adding);
    }
    if (const auto admitted = call.runtime.resources().admits_memory(call.owner(), adding); !admitted) {
        return call.fail(admitted.error());
    }
    // Clamps the position to the end. With 3 items, position 10 or no position gives 3, which
    // appends, and position 0 prepends.
    const std::size_t at = std::min(position.value_or(parent->items.size()), parent->items.size());
    parent->items.insert(parent->items.begin() + static_cast<std::ptrdiff_t>(at), made->begin(), made->end());
    parent->rebuild();
    call.ok();
}

// The item is given as [rid, kind] but only the rid is read. Only the first occurrence among this
// menu's direct items is removed; nested submenus are not searched.
void remove_item(const PageCall& call) {
    const auto parent = node_of<MenuContainerNode>(call);
    if (!parent) {
        return;
    }
    const auto item = any_arg(call.args, "item");
    if (!item) {
        return call.fail(item.error());
    }
    if (!item->is_array() || item->empty() || !(*item)[0].is_number_unsigned()) {
        return call.fail("invalid type for key item: expected [rid, kind]");
    }
    const auto node = call.runtime.resources().get<MenuNode>(call.owner(), (*item)[0].get<std::uint64_t>());
    const auto found = std::ranges::find(parent->items, node);
    // An unknown rid gives a null node, which is not in the list, so it fails with the same
    // message as an item held by another menu.
    if (!node || found == parent->items.end()) {
        return call.fail("the item is not in this menu");
    }
    // Only this container's list changes. The item stays a page resource and may still sit in
    // other menus.
    parent->items.erase(found);
    parent->rebuild();
    call.ok();
}

// A position past the end is not an error: the command answers ok with no value. Otherwise it
// answers the removed node's reference.
void remove_at(const PageCall& call) {
    const auto parent = node_of<MenuContainerNode>(call);
    if (!parent) {
        return;
    }
    const auto position = size_arg(call.args, "position");
    if (!position) {
        return call.fail(position.error());
    }
    if (*position >= parent->items.size()) {
        return call.ok();
    }
    // The shared_ptr is copied before the erase, so the node is still alive when node_ref reads it
    // afterwards.
    const auto node = parent->items[*position];
    parent->items.erase(parent->items.begin() + *position);
    parent->rebuild();
    call.ok(node_ref(call, node));
}

// A top-level Menu has no action and so no text. A Submenu's text is read from its QMenu title,
// and any other item's text from its QAction.
void text_of(const PageCall& call) {
    if (const auto node = node_of(call)) {
        if (node->action() == nullptr) {
            return call.fail("a Menu has no text");
        }
        call.ok(node->kind == MenuKind::Submenu ? dynamic_cast<MenuContainerNode&>(*node).menu->title().toStdString()
                                                : node->action()->text().toStdString());
    }
}

// The text argument is read before the node's kind is checked, so a bad argument is reported even
// when the target is a Menu.
void set_text(const PageCall& call) {
    const auto node = node_of(call);
    if (!node) {
        return;
    }
    const auto text = string_arg(call.args, "text");
    if (!text) {
        return call.fail(text.error());
    }
    if (node->action() == nullptr) {
        return call.fail("a Menu has no text");
    }
    // A Submenu's label is its QMenu title, so the title is set instead of the action text.
    if (node->kind == MenuKind::Submenu) {
        dynamic_cast<MenuContainerNode&>(*node).menu->setTitle(QString::fromStdString(*text));
    } else {
        node->action()->setText(QString::fromStdString(*text));
    }
    call.ok();
}

// Only nodes with an action can be enabled. A top-level Menu has none and fails after its argument
// is read.
void set_enabled(const PageCall& call) {
    const auto node = node_of(call);
    if (!node) {
        return;
    }
    const auto enabled = bool_arg(call.args, "enabled");
    if (!enabled) {
        return call.fail(enabled.error());
    }
    if (node->action() == nullptr) {
        return call.fail("a Menu cannot be enabled or disabled");
    }
    node->action()->setEnabled(*enabled);
    call.ok();
}

// node_of<MenuItemNode> fails for a Menu or Submenu, so only plain, predefined, check and icon
// items take an accelerator.
void set_accelerator(const PageCall& call) {
    const auto node = node_of<MenuItemNode>(call);
    if (!node) {
        return;
    }
    const auto text = optional_string_arg(call.args, "accelerator");
    if (!text) {
        return call.fail(text.error());
    }
    const auto sequence = accelerator_of(*text);
    if (!sequence) {
        return call.fail(sequence.error());
    }
    // An absent or null accelerator arrives as an empty optional and becomes an empty
    // QKeySequence, which removes any shortcut.
    node->action()->setShortcut(sequence->value_or(QKeySequence()));
    call.ok();
}

// The argument is read before the kind is checked, so a non-Check item given a bad argument
// reports the argument error.
void set_checked(const PageCall& call) {
    const auto node = node_of<MenuItemNode>(call);
    if (!node) {
        return;
    }
    const auto checked = bool_arg(call.args, "checked");
    if (!checked) {
        return call.fail(checked.error());
    }
    if (node->kind != MenuKind::Check) {
        return call.fail("only a Check item can be checked");
    }
    node->action()->setChecked(*checked);
    call.ok();
}

// A null icon clears the icon and adds no pixels. Only Icon items and Submenus accept an icon.
void set_icon(const PageCall& call) {
    const auto node = node_of(call);
    if (!node) {
        return;
    }
    const auto icon = icon_arg(call, call.args, "icon");
    if (!icon) {
        return call.fail(icon.error());
    }
    if (node->kind != MenuKind::Icon && node->kind != MenuKind::Submenu) {
        return call.fail("only an Icon item or a Submenu has an icon");
    }
    // Counted while the icon it replaces is still held: both are in memory until the swap.
    std::vector<HeldBlock> adding;
    if (*icon) {
        hold_pixels(**icon, adding);
    }
    if (const auto admitted = call.runtime.resources().admits_memory(call.owner(), adding); !admitted) {
        return call.fail(admitted.error());
    }
    node->set_icon(icon->value_or(QImage()));
    call.ok();
}

} // namespace orvane::framework::detail::menu
