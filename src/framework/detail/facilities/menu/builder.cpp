/*
 * Builds menu nodes from the JSON that pages send, on behalf of one page call. `make` picks the
 * path by kind: `container` for menus and submenus, `predefined` for stock items, or plain, check
 * and icon settings set inline. `items` reads a list where each entry is either an open menu
 * resource given as [rid, kind] or an options object whose keys choose its kind. A handler channel
 * passes down from a container to its items unless an item names its own. `wire` connects each
 * action so that triggering it runs the stock action if there is one and tells the page the item's
 * id. `menu_new` registers only the root node as a resource.
 */
#include "framework/detail/facilities/menu/builder.hpp"

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/image.hpp"
#include "framework/detail/facilities/menu/accelerators.hpp"
#include "framework/detail/facilities/menu/predefined_items.hpp"

#include <map>

namespace orvane::framework::detail::menu {

namespace {

std::string next_item_id() {
    // One counter shared by every builder, giving "menu-item-1", "menu-item-2" and so on. It
    // advances on each call, even when the options carry their own id, because `value_or`'s
    // argument is evaluated first.
    static std::uint64_t next = 1;
    return "menu-item-" + std::to_string(next++);
}

} // namespace

// An absent or null handler is a success with no channel. A given one is bound to the call's
// bridge and to the document the call came from.
std::expected<std::optional<PageChannel>, std::string> Builder::handler_of(const Json& options) const {
    if (!options.contains("handler") || options["handler"].is_null()) {
        return std::nullopt;
    }
    const auto channel = channel_arg(options, "handler");
    if (!channel) {
        return std::unexpected(channel.error());
    }
    return PageChannel(call.bridge, call.doc, *channel);
}

// Submenus and nodes without an action get no connection. The action is the connection's context,
// so the connection ends when the action is destroyed.
void Builder::wire(MenuNode& node, const std::optional<PageChannel>& handler, const std::string& predefined) const {
    QAction* action = node.action();
    if (action == nullptr || node.kind == MenuKind::Submenu) {
        return;
    }
    QObject::connect(action, &QAction::triggered, action,
                     [handler, item_id = node.id, predefined, runtime = &call.runtime, owner = call.owner()] {
                         if (!predefined.empty()) {
                             // Later: closing the window may free this very action.
                             QMetaObject::invokeMethod(
                                 runtime, [runtime, owner, predefined] { run_predefined(*runtime, owner, predefined); },
                                 Qt::QueuedConnection);
                         }
                         // Predefined items with a handler also report their id to the page,
                         // besides running the stock action.
                         if (handler) {
                             handler->send(Json(item_id));
                         }
                     });
}

// An array reuses an already open node, so the same item or submenu may appear in several menus.
// Only a top-level Menu is refused.
NodeResult Builder::item(const Json& spec, const std::optional<PageChannel>& inherited) const {
    if (spec.is_array()) {
        if (spec.size() != 2 || !spec[0].is_number_unsigned() || !spec[1].is_string()) {
            return std::unexpected("invalid type for key items: expected [rid, kind] or item options");
        }
        const auto rid = spec[0].get<std::uint64_t>();
        auto node = call.runtime.resources().get<MenuNode>(call.owner(), rid);
        if (!node) {
            return std::unexpected("menu resource " + std::to_string(rid) + " is not open");
        }
        if (node->kind == MenuKind::Menu) {
            return std::unexpected("a menu cannot be an item of another menu");
        }
        return node;
    }
    if (!spec.is_object()) {
        return std::unexpected("invalid type for key items: expected [rid, kind] or item options");
    }
    // The first key found decides the kind. For example, {"text": "A", "items": [], "checked":
    // true} becomes a Submenu and its "checked" is not read.
    const MenuKind kind = spec.contains("item")      ? MenuKind::Predefined
                          : spec.contains("items")   ? MenuKind::Submenu
                          : spec.contains("checked") ? MenuKind::Check
                          : spec.contains("icon")    ? MenuKind::Icon
                                                     : MenuKind::MenuItem;
    const auto handler = handler_of(spec);
    if (!handler) {
        return std::unexpected(handler.error());
    }
    // The item's own handler replaces the inherited one; it does not add to it.
    return make(kind, spec, *handler ? *handler : inherited);
}

NodeResult Builder::make(MenuKind kind, const Json& options, const std::optional<PageChannel>& handler) const {
    const auto id = optional_string_arg(options, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    const std::string item_id = id->value_or(next_item_id());
    if (kind == MenuKind::Menu || kind == MenuKind::Submenu) {
        return container(kind, item_id, options, handler);
    }
    // Built before the options are checked; on any failure below, the node is simply dropped.
    auto node = std::make_shared<MenuItemNode>(kind, item_id);
    QAction* action = node->action();
    if (kind == MenuKind::Predefined) {
        return predefined(node, options, handler);
    }
    const auto text = string_arg(options, "text");
    const auto enabled = optional_bool_arg(options, "enabled");
    const auto accelerator = optional_string_arg(options, "accelerator");
    if (!text || !enabled || !accelerator) {
        return std::unexpected(!text ? text.error() : !enabled ? enabled.error() : accelerator.error());
    }
    // No accelerator text gives no sequence, and the action keeps no shortcut.
    const auto sequence = accelerator_of(*accelerator);
    if (!sequence) {
        return std::unexpected(sequence.error());
    }
    action->setText(QString::fromStdString(*text));
    action->setEnabled(enabled->value_or(true));
    if (*sequence) {
        action->setShortcut(**sequence);
    }
    if (kind == MenuKind::Check) {
        const auto checked = bool_arg(options, "checked");
        if (!checked) {
            return std::unexpected(checked.error());
        }
        action->setCheckable(true);
        action->setChecked(*checked);
    } else if (kind == MenuKind::Icon) {
        const auto icon = icon_arg(call, options, "icon");
        if (!icon) {
            return std::unexpected(icon.error());
        }
        // The kind was chosen by the key being present, so {"icon": null} still makes an Icon
        // item, just without a picture.
        if (*icon) {
            node->set_icon(**icon);
        }
    }
    wire(*node, handler);
    return node;
}

NodeResult Builder::predefined(const std::shared_ptr<MenuItemNode>& node, const Json& options,
                               const std::optional<PageChannel>& handler) const {
    // The object form only ever names About, and the value under that key is not read here.
    const Json item = options.contains("item") ? options["item"] : Json();
    std::string name;
    if (item.is_string()) {
        name = item.get<std::string>();
    } else if (item.is_object() && item.size() == 1 && item.begin().key() == "About") {
        name = "About";
    }
    const auto& names = predefined_item_texts();
    const auto known = names.find(name);
    if (known == names.end()) {
        return std::unexpected("invalid type for key item: expected a predefined menu item");
    }
    const auto text = optional_string_arg(options, "text");
    if (!text) {
        return std::unexpected(text.error());
    }
    QAction* action = node->action();
    // A separator takes no text and is never wired, so its handler is not called.
    if (name == "Separator") {
        action->setSeparator(true);
        return node;
    }
    // A given "text" replaces the label from the predefined table.
    action->setText(QString::fromStdString(text->value_or(known->second)));
    // The application-wide items of other desktops have nothing to act on here.
    if (name == "HideOthers" || name == "ShowAll" || name == "Services" || name == "BringAllToFront") {
        action->setEnabled(false);
    }
    // Passing the name makes triggering queue the stock action through `run_predefined`.
    wire(*node, handler, name);
    return node;
}

NodeResult Builder::container(MenuKind kind, const std::string& item_id, const Json& options,
                              const std::optional<PageChannel>& handler) const {
    // A top-level Menu takes no title, enabled flag or icon; only a Submenu requires "text".
    auto node = std::make_shared<MenuContainerNode>(kind, item_id);
    if (kind == MenuKind::Submenu) {
        const auto text = string_arg(options, "text");
        const auto enabled = optional_bool_arg(options, "enabled");
        if (!text || !enabled) {
            return std::unexpected(!text ? text.error() : enabled.error());
        }
        const auto icon = icon_arg(call, options, "icon");
        if (!icon) {
            return std::unexpected(icon.error());
        }
        node->menu->setTitle(QString::fromStdString(*text));
        node->menu->setEnabled(enabled->value_or(true));
        if (*icon) {
            node->set_icon(**icon);
        }
    }
    // With "items" absent or null the container stays empty, and `rebuild` is skipped.
    if (options.contains("items") && !options["items"].is_null()) {
        const auto added = items(*node, options["items"], handler);
        if (!added) {
            return std::unexpected(added.error());
        }
        node->items = std::move(*added);
        node->rebuild();
    }
    return node;
}

// The first failing entry fails the whole list, and the nodes made so far are dropped.
std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string>
Builder::items(const MenuContainerNode& parent, const Json& list, const std::optional<PageChannel>& handler) const {
    if (!list.is_array()) {
        return std::unexpected("invalid type for key items: expected a list of menu items");
    }
    std::vector<std::shared_ptr<MenuNode>> made;
    for (const auto& spec : list) {
        auto node = item(spec, handler);
        if (!node) {
            return std::unexpected(node.error());
        }
        // An entry reused by rid that already holds `parent` would put `parent` inside itself.
        if (const auto* sub = dynamic_cast<const MenuContainerNode*>(node->get());
            sub != nullptr && sub->contains(&parent)) {
            return std::unexpected("a submenu cannot contain itself");
        }
        made.push_back(std::move(*node));
    }
    return made;
}

std::shared_ptr<MenuContainerNode> make_default(const PageCall& call) {
    // A fixed menu bar of five submenus made of predefined items, with About given in its object
    // form.
    const Json spec = Json::parse(R"({"items": [
        {"text": "File", "items": [{"item": "CloseWindow"}, {"item": "Quit"}]},
        {"text": "Edit", "items": [{"item": "Undo"}, {"item": "Redo"}, {"item": "Separator"}, {"item": "Cut"},
                                   {"item": "Copy"}, {"item": "Paste"}, {"item": "SelectAll"}]},
        {"text": "View", "items": [{"item": "Fullscreen"}]},
        {"text": "Window", "items": [{"item": "Minimize"}, {"item": "Maximize"}, {"item": "Separator"},
                                     {"item": "CloseWindow"}]},
        {"text": "Help", "items": [{"item": {"About": null}}]}]})");
    // No handler is given, so triggering these items runs only their stock actions.
    const auto node = Builder{call}.make(MenuKind::Menu, spec, std::nullopt);
    return node ? std::dynamic_pointer_cast<MenuContainerNode>(*node) : nullptr;
}

void menu_new(const PageCall& call) {
    const auto kind_text = string_arg(call.args, "kind");
    if (!kind_text) {
        return call.fail(kind_text.error());
    }
    const auto kind = parse_menu_kind(*kind_text);
    if (!kind) {
        return call.fail("invalid type for key kind: expected one of Menu, MenuItem, Predefined, Submenu, Check, Icon");
    }
    // Absent or null options become an empty object, so a plain kind with no options fails later
    // on its missing "text".
    const Json options =
        call.args.contains("options") && !call.args["options"].is_null() ? call.args["options"] : Json::object();
    if (!options.is_object()) {
        return call.fail("invalid type for key options: expected an object");
    }
    const Builder builder{call};
    // The handler is read from the call's own arguments rather than from the options, and every
    // item built below inherits it.
    const auto handler = builder.handler_of(call.args);
    if (!handler) {
        return call.fail(handler.error());
    }
    const auto node = builder.make(*kind, options, *handler);
    if (!node) {
        return call.fail(node.error());
    }
    const auto rid = call.runtime.resources().add(call.owner(), *node);
    // Only the root node is added to the resources, and the page gets [rid, id], for example [3,
    // "menu-item-7"].
    rid ? call.ok(Json::array({*rid, (*node)->id})) : call.fail(rid.error());
}

} // namespace orvane::framework::detail::menu
