#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/detail/facilities/image.hpp"
#include "framework/detail/facilities/menu/menu_model.hpp"
#include "framework/window.hpp"

#include <QCursor>
#include <QLayout>
#include <QMessageBox>
#include <QWebEnginePage>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

using NodeResult = std::expected<std::shared_ptr<MenuNode>, std::string>;

std::string next_item_id() {
    static std::uint64_t next = 1;
    return "menu-item-" + std::to_string(next++);
}

std::expected<std::optional<QKeySequence>, std::string> accelerator_of(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    static const std::map<std::string, std::string, std::less<>> modifiers{
        {"cmdorctrl", "Ctrl"},    {"commandorcontrol", "Ctrl"},
        {"cmdorcontrol", "Ctrl"}, {"commandorctrl", "Ctrl"},
        {"ctrl", "Ctrl"},         {"control", "Ctrl"},
        {"cmd", "Meta"},          {"command", "Meta"},
        {"super", "Meta"},        {"meta", "Meta"},
        {"shift", "Shift"},       {"alt", "Alt"},
        {"option", "Alt"},
    };
    const QStringList parts = QString::fromStdString(*text).split(QLatin1Char('+'));
    QStringList mapped;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty()) {
            return std::unexpected("invalid accelerator `" + *text + "`");
        }
        const auto modifier = modifiers.find(part.toLower().toStdString());
        if (i + 1 < parts.size()) {
            if (modifier == modifiers.end()) {
                return std::unexpected("invalid accelerator `" + *text + "`");
            }
            mapped << QString::fromStdString(modifier->second);
        } else {
            mapped << part;
        }
    }
    const QKeySequence sequence = QKeySequence::fromString(mapped.join(QLatin1Char('+')), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0) {
        return std::unexpected("invalid accelerator `" + *text + "`");
    }
    return sequence;
}

// What a predefined item does, on the window of the page that made it.
void run_predefined(Runtime& runtime, const std::string& owner, const std::string& item) {
    const auto slot = runtime.find_window(std::string(page_window(owner)));
    WindowHost* host = slot ? slot->host.data() : nullptr;
    static const std::map<std::string, QWebEnginePage::WebAction, std::less<>> edits{
        {"Copy", QWebEnginePage::Copy}, {"Cut", QWebEnginePage::Cut},   {"Paste", QWebEnginePage::Paste},
        {"Undo", QWebEnginePage::Undo}, {"Redo", QWebEnginePage::Redo}, {"SelectAll", QWebEnginePage::SelectAll},
    };
    if (const auto edit = edits.find(item); edit != edits.end()) {
        if (host != nullptr) {
            host->page()->triggerAction(edit->second);
        }
    } else if (item == "Minimize" && host != nullptr) {
        host->showMinimized();
    } else if (item == "Maximize" && host != nullptr) {
        host->isMaximized() ? host->showNormal() : host->showMaximized();
    } else if (item == "Fullscreen" && host != nullptr) {
        host->isFullScreen() ? host->showNormal() : host->showFullScreen();
    } else if (item == "Hide" && host != nullptr) {
        host->hide();
    } else if (item == "CloseWindow" && slot) {
        (void)Window(slot).close();
    } else if (item == "Quit") {
        runtime.request_exit(0);
    } else if (item == "About") {
        const auto& identity = runtime.context().identity;
        QMessageBox::about(host, QString::fromStdString(identity.product_name),
                           QString::fromStdString(identity.product_name + " " + identity.version));
    }
}

struct Builder {
    const PageCall& call;

    std::expected<std::optional<PageChannel>, std::string> handler_of(const Json& options) const {
        if (!options.contains("handler") || options["handler"].is_null()) {
            return std::nullopt;
        }
        const auto channel = channel_arg(options, "handler");
        if (!channel) {
            return std::unexpected(channel.error());
        }
        return PageChannel(call.bridge, call.doc, *channel);
    }

    void wire(MenuNode& node, const std::optional<PageChannel>& handler, const std::string& predefined = {}) const {
        QAction* action = node.action();
        if (action == nullptr || node.kind == MenuKind::Submenu) {
            return;
        }
        QObject::connect(action, &QAction::triggered, action,
                         [handler, item_id = node.id, predefined, runtime = &call.runtime, owner = call.owner()] {
                             if (!predefined.empty()) {
                                 // Later: closing the window may free this very action.
                                 QMetaObject::invokeMethod(
                                     runtime,
                                     [runtime, owner, predefined] { run_predefined(*runtime, owner, predefined); },
                                     Qt::QueuedConnection);
                             }
                             if (handler) {
                                 handler->send(Json(item_id));
                             }
                         });
    }

    // An item given as [rid, kind] (an existing resource) or as options (a new item).
    NodeResult item(const Json& spec, const std::optional<PageChannel>& inherited) const {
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
        const MenuKind kind = spec.contains("item")      ? MenuKind::Predefined
                              : spec.contains("items")   ? MenuKind::Submenu
                              : spec.contains("checked") ? MenuKind::Check
                              : spec.contains("icon")    ? MenuKind::Icon
                                                         : MenuKind::MenuItem;
        const auto handler = handler_of(spec);
        if (!handler) {
            return std::unexpected(handler.error());
        }
        return make(kind, spec, *handler ? *handler : inherited);
    }

    NodeResult make(MenuKind kind, const Json& options, const std::optional<PageChannel>& handler) const {
        const auto id = optional_string_arg(options, "id");
        if (!id) {
            return std::unexpected(id.error());
        }
        const std::string item_id = id->value_or(next_item_id());
        if (kind == MenuKind::Menu || kind == MenuKind::Submenu) {
            return container(kind, item_id, options, handler);
        }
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
            if (*icon) {
                node->set_icon(**icon);
            }
        }
        wire(*node, handler);
        return node;
    }

    NodeResult predefined(const std::shared_ptr<MenuItemNode>& node, const Json& options,
                          const std::optional<PageChannel>& handler) const {
        static const std::map<std::string, std::string, std::less<>> names{
            {"Separator", ""},
            {"Copy", "Copy"},
            {"Cut", "Cut"},
            {"Paste", "Paste"},
            {"SelectAll", "Select All"},
            {"Undo", "Undo"},
            {"Redo", "Redo"},
            {"Minimize", "Minimize"},
            {"Maximize", "Maximize"},
            {"Fullscreen", "Toggle Full Screen"},
            {"Hide", "Hide"},
            {"HideOthers", "Hide Others"},
            {"ShowAll", "Show All"},
            {"CloseWindow", "Close Window"},
            {"Quit", "Quit"},
            {"About", "About"},
            {"Services", "Services"},
            {"BringAllToFront", "Bring All to Front"},
        };
        const Json item = options.contains("item") ? options["item"] : Json();
        std::string name;
        if (item.is_string()) {
            name = item.get<std::string>();
        } else if (item.is_object() && item.size() == 1 && item.begin().key() == "About") {
            name = "About";
        }
        const auto known = names.find(name);
        if (known == names.end()) {
            return std::unexpected("invalid type for key item: expected a predefined menu item");
        }
        const auto text = optional_string_arg(options, "text");
        if (!text) {
            return std::unexpected(text.error());
        }
        QAction* action = node->action();
        if (name == "Separator") {
            action->setSeparator(true);
            return node;
        }
        action->setText(QString::fromStdString(text->value_or(known->second)));
        // The application-wide items of other desktops have nothing to act on here.
        if (name == "HideOthers" || name == "ShowAll" || name == "Services" || name == "BringAllToFront") {
            action->setEnabled(false);
        }
        wire(*node, handler, name);
        return node;
    }

    NodeResult container(MenuKind kind, const std::string& item_id, const Json& options,
                         const std::optional<PageChannel>& handler) const {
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

    std::expected<std::vector<std::shared_ptr<MenuNode>>, std::string>
    items(const MenuContainerNode& parent, const Json& list, const std::optional<PageChannel>& handler) const {
        if (!list.is_array()) {
            return std::unexpected("invalid type for key items: expected a list of menu items");
        }
        std::vector<std::shared_ptr<MenuNode>> made;
        for (const auto& spec : list) {
            auto node = item(spec, handler);
            if (!node) {
                return std::unexpected(node.error());
            }
            if (const auto* sub = dynamic_cast<const MenuContainerNode*>(node->get());
                sub != nullptr && sub->contains(&parent)) {
                return std::unexpected("a submenu cannot contain itself");
            }
            made.push_back(std::move(*node));
        }
        return made;
    }
};

Json node_ref(const PageCall& call, const std::shared_ptr<MenuNode>& node) {
    return Json::array({call.runtime.resources().id_for(call.owner(), node), node->id, menu_kind_name(node->kind)});
}

// The resource named by "rid", checked against "kind" when the page gives one.
template <typename T = MenuNode> std::shared_ptr<T> node_of(const PageCall& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        call.fail(rid.error());
        return nullptr;
    }
    const auto kind_text = optional_string_arg(call.args, "kind");
    if (!kind_text) {
        call.fail(kind_text.error());
        return nullptr;
    }
    std::optional<MenuKind> kind;
    if (*kind_text) {
        kind = parse_menu_kind(**kind_text);
        if (!kind) {
            call.fail("invalid type for key kind: expected one of Menu, MenuItem, Predefined, Submenu, Check, Icon");
            return nullptr;
        }
    }
    auto node = call.runtime.resources().get<MenuNode>(call.owner(), *rid);
    if (!node || (kind && node->kind != *kind)) {
        call.fail("menu resource " + std::to_string(*rid) + " is not open" +
                  (kind ? std::string(" as a ") + menu_kind_name(*kind) : std::string()));
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(node);
    if (!typed) {
        call.fail(std::string("this command does not apply to a ") + menu_kind_name(node->kind));
    }
    return typed;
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
    const Json options =
        call.args.contains("options") && !call.args["options"].is_null() ? call.args["options"] : Json::object();
    if (!options.is_object()) {
        return call.fail("invalid type for key options: expected an object");
    }
    const Builder builder{call};
    const auto handler = builder.handler_of(call.args);
    if (!handler) {
        return call.fail(handler.error());
    }
    const auto node = builder.make(*kind, options, *handler);
    if (!node) {
        return call.fail(node.error());
    }
    const auto rid = call.runtime.resources().add(call.owner(), *node);
    rid ? call.ok(Json::array({*rid, (*node)->id})) : call.fail(rid.error());
}

std::shared_ptr<MenuContainerNode> make_default(const PageCall& call) {
    const Json spec = Json::parse(R"({"items": [
        {"text": "File", "items": [{"item": "CloseWindow"}, {"item": "Quit"}]},
        {"text": "Edit", "items": [{"item": "Undo"}, {"item": "Redo"}, {"item": "Separator"}, {"item": "Cut"},
                                   {"item": "Copy"}, {"item": "Paste"}, {"item": "SelectAll"}]},
        {"text": "View", "items": [{"item": "Fullscreen"}]},
        {"text": "Window", "items": [{"item": "Minimize"}, {"item": "Maximize"}, {"item": "Separator"},
                                     {"item": "CloseWindow"}]},
        {"text": "Help", "items": [{"item": {"About": null}}]}]})");
    const auto node = Builder{call}.make(MenuKind::Menu, spec, std::nullopt);
    return node ? std::dynamic_pointer_cast<MenuContainerNode>(*node) : nullptr;
}

void insert_items(const PageCall& call, std::optional<std::size_t> position) {
    const auto parent = node_of<MenuContainerNode>(call);
    if (!parent) {
        return;
    }
    const auto list = any_arg(call.args, "items");
    if (!list) {
        return call.fail(list.error());
    }
    const auto made = Builder{call}.items(*parent, list->is_array() ? *list : Json::array({*list}), std::nullopt);
    if (!made) {
        return call.fail(made.error());
    }
    std::vector<HeldBlock> adding;
    for (const auto& node : *made) {
        node->held(adding);
    }
    if (const auto admitted = call.runtime.resources().admits_memory(call.owner(), adding); !admitted) {
        return call.fail(admitted.error());
    }
    const std::size_t at = std::min(position.value_or(parent->items.size()), parent->items.size());
    parent->items.insert(parent->items.begin() + static_cast<std::ptrdiff_t>(at), made->begin(), made->end());
    parent->rebuild();
    call.ok();
}

std::shared_ptr<WindowSlot> target_window(const PageCall& call) {
    return call.window_arg("window", "window not found");
}

void popup(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    const auto slot = target_window(call);
    if (!slot) {
        return;
    }
    WindowHost& host = *slot->host;
    QPoint global = QCursor::pos();
    const auto at = call.args.find("at");
    if (at != call.args.end() && !at->is_null()) {
        // {"Logical": {x, y}}, {"Physical": {x, y}} or a plain {x, y} in logical pixels; relative to the window.
        const Json* point = &*at;
        double scale = 1.0;
        if (at->is_object() && at->contains("Physical")) {
            point = &(*at)["Physical"];
            scale = host.devicePixelRatioF();
        } else if (at->is_object() && at->contains("Logical")) {
            point = &(*at)["Logical"];
        }
        const auto x = point->is_object() ? number_arg(*point, "x") : std::expected<double, std::string>();
        const auto y = point->is_object() ? number_arg(*point, "y") : std::expected<double, std::string>();
        if (!point->is_object() || !x || !y) {
            return call.fail("invalid type for key at: expected a position");
        }
        global = host.mapToGlobal(QPoint(static_cast<int>(*x / scale), static_cast<int>(*y / scale)));
    }
    menu->menu->popup(global);
    call.ok();
}

// The menu bar of a window shows `menu`; answers the menu it showed before, if any.
Json set_window_menu(const PageCall& call, WindowSlot& slot, const std::shared_ptr<MenuContainerNode>& menu) {
    auto& shown = call.runtime.resources().named("window-menu");
    Json previous;
    if (const auto found = shown.find(slot.label); found != shown.end()) {
        const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second);
        if (old) {
            previous = Json::array({call.runtime.resources().id_for(call.owner(), old), old->id});
        }
    }
    auto* bar = slot.host->findChild<QMenuBar*>(QStringLiteral("orvane-menu-bar"), Qt::FindDirectChildrenOnly);
    if (bar == nullptr) {
        bar = new QMenuBar(slot.host.data());
        bar->setObjectName(QStringLiteral("orvane-menu-bar"));
        slot.host->layout()->setMenuBar(bar);
    }
    if (const auto found = shown.find(slot.label); found != shown.end()) {
        if (const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second)) {
            std::erase_if(old->bars, [bar](const QPointer<QMenuBar>& b) { return b == bar; });
        }
    }
    menu->bars.emplace_back(bar);
    shown[slot.label] = menu;
    menu->rebuild();
    bar->show();
    return previous;
}

void set_as_window_menu(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    if (menu->kind != MenuKind::Menu) {
        return call.fail("only a Menu can be a window's menu bar");
    }
    const auto slot = target_window(call);
    if (!slot) {
        return;
    }
    call.ok(set_window_menu(call, *slot, menu));
}

void set_as_app_menu(const PageCall& call) {
    const auto menu = node_of<MenuContainerNode>(call);
    if (!menu) {
        return;
    }
    if (menu->kind != MenuKind::Menu) {
        return call.fail("only a Menu can be the application menu");
    }
    auto& app_menu = call.runtime.resources().named("app-menu");
    Json previous;
    if (const auto found = app_menu.find(""); found != app_menu.end()) {
        const auto old = std::dynamic_pointer_cast<MenuContainerNode>(found->second);
        previous = Json::array({call.runtime.resources().id_for(call.owner(), old), old->id});
    }
    app_menu[""] = menu;
    for (const auto& slot : call.runtime.window_slots()) {
        if (slot->host) {
            (void)set_window_menu(call, *slot, menu);
        }
    }
    call.ok(previous);
}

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
    if (!node || found == parent->items.end()) {
        return call.fail("the item is not in this menu");
    }
    parent->items.erase(found);
    parent->rebuild();
    call.ok();
}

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
    const auto node = parent->items[*position];
    parent->items.erase(parent->items.begin() + *position);
    parent->rebuild();
    call.ok(node_ref(call, node));
}

void text_of(const PageCall& call) {
    if (const auto node = node_of(call)) {
        if (node->action() == nullptr) {
            return call.fail("a Menu has no text");
        }
        call.ok(node->kind == MenuKind::Submenu ? dynamic_cast<MenuContainerNode&>(*node).menu->title().toStdString()
                                                : node->action()->text().toStdString());
    }
}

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
    if (node->kind == MenuKind::Submenu) {
        dynamic_cast<MenuContainerNode&>(*node).menu->setTitle(QString::fromStdString(*text));
    } else {
        node->action()->setText(QString::fromStdString(*text));
    }
    call.ok();
}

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
    node->action()->setShortcut(sequence->value_or(QKeySequence()));
    call.ok();
}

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

const PageCommands& commands() {
    static const PageCommands table{
        {"new", menu_new},
        {"create_default",
         [](const PageCall& c) {
             const auto menu = make_default(c);
             const auto rid = c.runtime.resources().add(c.owner(), menu);
             rid ? c.ok(Json::array({*rid, menu->id})) : c.fail(rid.error());
         }},
        {"append", [](const PageCall& c) { insert_items(c, std::nullopt); }},
        {"prepend", [](const PageCall& c) { insert_items(c, 0); }},
        {"insert",
         [](const PageCall& c) {
             const auto position = size_arg(c.args, "position");
             position ? insert_items(c, *position) : c.fail(position.error());
         }},
        {"remove", remove_item},
        {"remove_at", remove_at},
        {"items",
         [](const PageCall& c) {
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
             const auto found = menu->find(*id);
             c.ok(found ? node_ref(c, found) : Json());
         }},
        {"popup", popup},
        {"set_as_app_menu", set_as_app_menu},
        {"set_as_window_menu", set_as_window_menu},
        // The application's Window and Help menus of another desktop; here nothing to do.
        {"set_as_windows_menu_for_nsapp",
         [](const PageCall& c) {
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
                 node->action() == nullptr ? c.fail("a Menu cannot be enabled or disabled")
                                           : c.ok(node->action()->isEnabled());
             }
         }},
        {"set_enabled", set_enabled},
        {"set_accelerator", set_accelerator},
        {"is_checked",
         [](const PageCall& c) {
             if (const auto node = node_of<MenuItemNode>(c)) {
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
    auto table = rows("menu", commands());
    for (auto& command : table) {
        if (command.key == "plugin:menu|popup" || command.key == "plugin:menu|set_as_window_menu") {
            command.target = Target{"window", "window"};
        } else if (command.key == "plugin:menu|set_as_app_menu") {
            command.target.every_window = true;
        }
    }
    return table;
}

} // namespace orvane::framework::detail
