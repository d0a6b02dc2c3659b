/*
 * Lets pages put their own icons in the notification area and drive them through the tray command
 * table. Each icon is a PageTray registered twice: under its string id in the resource table's
 * named "page-tray" map, which the by-id commands and the duplicate check use, and as a resource
 * of the creating page, whose numeric rid the other commands use. Removing by id and closing the
 * resource both go through PageTray::remove, which drops the map entry and the native icon. Clicks
 * come back from the native icon as JSON events sent to the page's handler channel.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/detail/facilities/image.hpp"
#include "framework/detail/facilities/menu/menu_model.hpp"
#include "framework/services/tray_icon.hpp"

#include <QColor>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

// Key of the named map in the resource table that holds every page tray by its string id;
// tray_new, tray_by_id and PageTray::remove all use it.
constexpr std::string_view kTrays = "page-tray";
// Passed to the table's admission check when a tray is created, and reported by resource_kind.
constexpr ResourceKind kTrayKind{"tray", 8};

// A page's icon without one of its own: plain, so that it is never taken for the program's.
QIcon plain_icon() {
    // 32 pixels square with a 4-pixel transparent margin on each side, so the grey disc is 32 - 8
    // = 24 pixels across.
    constexpr int kSize = 32;
    QPixmap plain(kSize, kSize);
    plain.fill(Qt::transparent);
    QPainter painter(&plain);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawEllipse(QRectF(4, 4, kSize - 8, kSize - 8));
    // Painting is finished before the pixmap is wrapped in an icon, so the icon is made from the
    // completed pixels.
    painter.end();
    return QIcon(plain);
}

// A notification-area icon a page made; it stays in the tray until removed by id or its resource is closed.
class PageTray final : public Resource {
public:
    // `this->id` is read in the initializer because the parameter has already been moved from. The
    // tray starts with the plain icon and no context menu, and apply_menu installs one later. Each
    // connection uses the native icon as its context object, so resetting `icon` in remove
    // disconnects the lambdas and no click reaches a removed tray.
    explicit PageTray(std::string id)
        : id(std::move(id)), icon(std::make_unique<services::TrayIcon>(QString::fromStdString(this->id))) {
        icon->set_icon(plain_icon());
        icon->set_context_menu(nullptr);
        QObject::connect(icon.get(), &services::TrayIcon::leftClicked, icon.get(), [this] { clicked(Click::Left); });
        QObject::connect(icon.get(), &services::TrayIcon::doubleClicked, icon.get(),
                         [this] { clicked(Click::Double); });
        QObject::connect(icon.get(), &services::TrayIcon::middleClicked, icon.get(),
                         [this] { clicked(Click::Middle); });
        QObject::connect(icon.get(), &services::TrayIcon::rightClicked, icon.get(), [this] { clicked(Click::Right); });
    }

    // Closing the page's resource removes the icon the same way remove_by_id does.
    void on_close(ResourceTable& table) override { remove(table); }
    ResourceKind resource_kind() const override { return kTrayKind; }
    // The page's own icon and the menu it shows, while the icon is in the tray.
    void held(std::vector<HeldBlock>& blocks) const override {
        // Counts nothing once the icon is removed, so a removed tray whose resource is still open
        // no longer weighs on the page's memory.
        if (icon) {
            hold_pixels(icon_pixels, blocks);
            if (menu) {
                menu->held(blocks);
            }
        }
    }

    // The page's picture as the icon (shared, not copied), or the plain one for none.
    void set_icon(QImage image) {
        icon->set_icon(image.isNull() ? plain_icon() : icon_from(image));
        icon_pixels = std::move(image);
    }

    // Acts only when the id maps to this very object. If the id was removed and then reused by a
    // newer tray, closing the old resource leaves the new tray alone. A second call finds nothing
    // and does nothing.
    void remove(ResourceTable& table) {
        auto& trays = table.named(kTrays);
        if (const auto found = trays.find(id); found != trays.end() && found->second.get() == this) {
            const auto keep = found->second; // `this` must outlive the erase
            trays.erase(found);
            // A null icon marks a removed tray: tray_of, clicked, held and apply_menu all test for
            // it.
            icon.reset();
            icon_pixels = QImage();
        }
    }

    void set_menu(std::shared_ptr<MenuContainerNode> next) {
        menu = std::move(next);
        apply_menu();
    }

    // The right-click menu is handed to the native icon as its context menu, so it must be
    // reapplied whenever the menu or show_on_right changes. If either is missing, the icon gets no
    // context menu.
    void apply_menu() {
        if (icon) {
            icon->set_context_menu(menu && show_on_right ? menu->menu.get() : nullptr);
        }
    }

    enum class Click { Left, Double, Middle, Right };

    // Every click reports the cursor position and the icon's on-screen rectangle. The left-click
    // menu is popped up here by hand, while the native icon shows the right-click menu itself.
    void clicked(Click click) {
        if (!icon) {
            return;
        }
        const QPoint at = QCursor::pos();
        const QRect rect = icon->geometry();
        Json event{{"id", id},
                   {"position", {{"x", at.x()}, {"y", at.y()}}},
                   {"rect",
                    {{"position", {{"x", rect.x()}, {"y", rect.y()}}},
                     {"size", {{"width", rect.width()}, {"height", rect.height()}}}}}};
        switch (click) {
        case Click::Left:
            event["type"] = "Click";
            event["button"] = "Left";
            event["buttonState"] = "Up";
            if (show_on_left && menu) {
                menu->menu->popup(at);
            }
            break;
        // A double click carries no buttonState.
        case Click::Double:
            event["type"] = "DoubleClick";
            event["button"] = "Left";
            break;
        case Click::Middle:
            event["type"] = "Click";
            event["button"] = "Middle";
            event["buttonState"] = "Up";
            break;
        case Click::Right:
            event["type"] = "Click";
            event["button"] = "Right";
            event["buttonState"] = "Up";
            break;
        }
        // Without a handler channel, a left click still pops up the menu, but the event reaches no
        // page.
        if (handler) {
            handler->send(event);
        }
    }

    const std::string id;
    // The page that made it: the only remote page that may find it by id.
    std::string creator;
    // Null once the tray has been removed.
    std::unique_ptr<services::TrayIcon> icon;
    // The page's picture as given, held so that held() can count it; it is null when the icon is
    // plain or removed.
    QImage icon_pixels;
    // Also read by clicked and show_menu, which pop the menu up by hand.
    std::shared_ptr<MenuContainerNode> menu;
    std::optional<PageChannel> handler;
    std::optional<std::string> title;
    // Read when a click arrives, so changing it needs no reapply; show_on_right takes effect only
    // through apply_menu.
    bool show_on_left = true;
    bool show_on_right = true;
};

// The program's own tray ids, those it will use as well as those in use: a page's icon under one would be found
// (and retitled, or shown twice) as the program's.
bool is_program_tray(const Runtime& runtime, const std::string& id) {
    const auto& reserved = runtime.context().program_tray_ids;
    return std::ranges::find(reserved, id) != reserved.end() || runtime.tray_by_id(id) != nullptr;
}

std::string next_tray_id() {
    // A function-local counter shared by all pages, giving "tray-1", "tray-2" and so on; it never
    // resets. If a page already chose one of these ids itself, tray_new fails with the duplicate
    // error when the counter reaches it.
    static std::uint64_t next = 1;
    return "tray-" + std::to_string(next++);
}

// A page tray by its id, for the calls that name it so; a remote page reaches only its own. Null (after answering
// the refusal) for another page's icon; nothing found is no error.
std::expected<std::shared_ptr<PageTray>, std::string> tray_by_id(const PageCall& call) {
    const auto id = string_arg(call.args, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    auto& trays = call.runtime.resources().named(kTrays);
    const auto found = trays.find(*id);
    // An unknown id answers null rather than an error, so get_by_id and remove_by_id treat it as
    // no match.
    if (found == trays.end()) {
        return nullptr;
    }
    auto tray = std::dynamic_pointer_cast<PageTray>(found->second);
    // Only confined calls are held to their own icons; other calls may reach any page's icon.
    if (call.confined && tray->creator != call.owner()) {
        return std::unexpected("tray icon `" + *id + "` belongs to another page");
    }
    return tray;
}

// Resolves the numeric rid among the calling page's own resources and answers any failure itself,
// so callers simply return on null. A tray removed by id still holds its rid but is refused here
// because its icon is gone.
std::shared_ptr<PageTray> tray_of(const PageCall& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        call.fail(rid.error());
        return nullptr;
    }
    auto tray = call.runtime.resources().get<PageTray>(call.owner(), *rid);
    if (!tray || !tray->icon) {
        call.fail("tray resource " + std::to_string(*rid) + " is not open");
        return nullptr;
    }
    return tray;
}

// Checks every argument, the id and the memory budget before building anything, so a refused call
// leaves no icon, map entry or resource behind. On success it answers [rid, id].
void tray_new(const PageCall& call) {
    // An absent or null options value is read as an empty object. That gives an automatic id, the
    // plain icon and both menu flags true.
    const Json options =
        call.args.contains("options") && !call.args["options"].is_null() ? call.args["options"] : Json::object();
    if (!options.is_object()) {
        return call.fail("invalid type for key options: expected an object");
    }
    const auto id = optional_string_arg(options, "id");
    const auto tooltip = optional_string_arg(options, "tooltip");
    const auto title = optional_string_arg(options, "title");
    const auto on_left = optional_bool_arg(options, "menuOnLeftClick");
    const auto show_left = optional_bool_arg(options, "showMenuOnLeftClick");
    const auto show_right = optional_bool_arg(options, "showMenuOnRightClick");
    // iconAsTemplate and tempDirPath are only type-checked; nothing here uses their values.
    const auto as_template = optional_bool_arg(options, "iconAsTemplate");
    const auto temp_dir = optional_string_arg(options, "tempDirPath");
    if (!id || !tooltip || !title || !on_left || !show_left || !show_right || !as_template || !temp_dir) {
        // Reports the first bad option, in the order the options were read.
        return call.fail(!id            ? id.error()
                         : !tooltip     ? tooltip.error()
                         : !title       ? title.error()
                         : !on_left     ? on_left.error()
                         : !show_left   ? show_left.error()
                         : !show_right  ? show_right.error()
                         : !as_template ? as_template.error()
                                        : temp_dir.error());
    }
    const auto icon = icon_arg(call, options, "icon");
    if (!icon) {
        return call.fail(icon.error());
    }
    const auto menu = menu_container_arg(call, options, "menu");
    if (!menu) {
        return call.fail(menu.error());
    }
    std::optional<PageChannel> handler;
    if (call.args.contains("handler") && !call.args["handler"].is_null()) {
        const auto channel = channel_arg(call.args, "handler");
        if (!channel) {
            return call.fail(channel.error());
        }
        handler.emplace(call.bridge, call.doc, *channel);
    }
    // value_or takes its argument by value, so next_tray_id runs and advances the counter even
    // when the page supplied an id.
    const std::string tray_id = id->value_or(next_tray_id());
    // Checked before the duplicate test, so a reserved id is refused as the program's even when no
    // page icon uses it.
    if (is_program_tray(call.runtime, tray_id)) {
        return call.fail("the tray icon id `" + tray_id + "` is the program's own");
    }
    auto& trays = call.runtime.resources().named(kTrays);
    if (trays.contains(tray_id)) {
        return call.fail("a tray icon with id `" + tray_id + "` already exists");
    }

    std::vector<HeldBlock> adding;
    if (*icon) {
        hold_pixels(**icon, adding);
    }
    // Only a supplied icon's pixels are counted; the plain icon adds nothing.
    if (const auto admitted = call.runtime.resources().admits(call.owner(), kTrayKind, adding); !admitted) {
        return call.fail(admitted.error());
    }

    auto tray = std::make_shared<PageTray>(tray_id);
    tray->creator = call.owner();
    tray->handler = handler;
    tray->title = *title;
    // showMenuOnLeftClick wins over menuOnLeftClick, and true is the default. For example,
    // {menuOnLeftClick: false} gives false, while {showMenuOnLeftClick: true, menuOnLeftClick:
    // false} gives true.
    tray->show_on_left = show_left->value_or(on_left->value_or(true));
    tray->show_on_right = show_right->value_or(true);
    if (*icon) {
        tray->set_icon(**icon);
    }
    if (*tooltip) {
        tray->icon->set_tooltip(QString::fromStdString(**tooltip));
    }
    // set_menu also calls apply_menu, which installs the right-click menu.
    tray->set_menu(*menu);
    tray->icon->show();
    // The tray enters the map only once it is fully set up and shown.
    trays.emplace(tray_id, tray);
    call.ok(Json::array({call.runtime.resources().id_for(call.owner(), tray), tray_id}));
}

// The common shape of the plain setters: resolve the tray by rid, read one argument, apply it,
// then answer ok. Any failure is answered once and nothing is applied.
template <typename Read, typename Apply> void setter(const PageCall& call, Read read, Apply apply) {
    const auto tray = tray_of(call);
    if (!tray) {
        return;
    }
    const auto value = read(call.args);
    if (!value) {
        return call.fail(value.error());
    }
    apply(call, *tray, *value);
    call.ok();
}

// Binds an argument reader to its key, so setter can call it with the arguments alone.
auto reader(auto read, const char* key) {
    return [read, key](const Json& args) { return read(args, key); };
}

void set_icon(const PageCall& call) {
    const auto tray = tray_of(call);
    if (!tray) {
        return;
    }
    const auto icon = icon_arg(call, call.args, "icon");
    if (!icon) {
        return call.fail(icon.error());
    }
    // asTemplate is only type-checked when present and changes nothing, which is why
    // set_icon_with_as_template shares this handler.
    if (call.args.contains("asTemplate")) {
        if (const auto as_template = bool_arg(call.args, "asTemplate"); !as_template) {
            return call.fail(as_template.error());
        }
    }
    // Counted while the icon it replaces is still held: both are in memory until the swap.
    std::vector<HeldBlock> adding;
    if (*icon) {
        hold_pixels(**icon, adding);
    }
    if (const auto admitted = call.runtime.resources().admits_memory(call.owner(), adding); !admitted) {
        return call.fail(admitted.error());
    }
    // A missing icon becomes a null image, which sets the plain icon again.
    tray->set_icon(icon->value_or(QImage()));
    call.ok();
}

// Commands for template icons and native images of another desktop: the arguments are checked, nothing changes.
void no_op(const PageCall& call, std::function<std::expected<void, std::string>(const Json&)> check) {
    if (!tray_of(call)) {
        return;
    }
    if (const auto checked = check(call.args); !checked) {
        return call.fail(checked.error());
    }
    call.ok();
}

// Checks that the key holds a boolean and discards the value.
std::function<std::expected<void, std::string>(const Json&)> needs_bool(const char* key) {
    return [key](const Json& args) -> std::expected<void, std::string> {
        const auto value = bool_arg(args, key);
        if (!value) {
            return std::unexpected(value.error());
        }
        return {};
    };
}

const PageCommands& commands() {
    // Built once on first use and shared by every call.
    static const PageCommands table{
        {"new", tray_new},
        {"get_by_id",
         [](const PageCall& c) {
             const auto tray = tray_by_id(c);
             if (!tray) {
                 return c.fail(tray.error());
             }
             const std::shared_ptr<Resource> found = *tray;
             // Answers the calling page's rid for the icon, or null when no icon has that id.
             c.ok(found ? Json(c.runtime.resources().id_for(c.owner(), found)) : Json());
         }},
        {"remove_by_id",
         [](const PageCall& c) {
             const auto tray = tray_by_id(c);
             if (!tray) {
                 return c.fail(tray.error());
             }
             // Removing an unknown id is not an error.
             if (*tray) {
                 (*tray)->remove(c.runtime.resources());
             }
             c.ok();
         }},
        {"set_icon", set_icon},
        {"set_icon_with_as_template", set_icon},
        {"set_menu",
         [](const PageCall& c) {
             const auto tray = tray_of(c);
             if (!tray) {
                 return;
             }
             // The key must be present; its value is then read by the same reader tray_new uses.
             if (!c.args.contains("menu")) {
                 return c.fail("missing required key menu");
             }
             const auto menu = menu_container_arg(c, c.args, "menu");
             if (!menu) {
                 return c.fail(menu.error());
             }
             tray->set_menu(*menu);
             c.ok();
         }},
        {"set_tooltip",
         [](const PageCall& c) {
             setter(c, reader(optional_string_arg, "tooltip"),
                    [](const PageCall&, PageTray& t, const std::optional<std::string>& text) {
                        t.icon->set_tooltip(text ? QString::fromStdString(*text) : QString());
                    });
         }},
        {"set_title",
         [](const PageCall& c) {
             setter(c, reader(optional_string_arg, "title"),
                    [](const PageCall&, PageTray& t, const std::optional<std::string>& text) { t.title = text; });
         }},
        {"set_visible",
         [](const PageCall& c) {
             // Hiding keeps the tray registered, with the same id and rid.
             setter(c, reader(bool_arg, "visible"),
                    [](const PageCall&, PageTray& t, bool visible) { visible ? t.icon->show() : t.icon->hide(); });
         }},
        {"set_show_menu_on_left_click",
         [](const PageCall& c) {
             // No apply_menu is needed, because show_on_left is read when a left click arrives.
             setter(c, reader(bool_arg, "onLeft"), [](const PageCall&, PageTray& t, bool on) { t.show_on_left = on; });
         }},
        {"set_show_menu_on_right_click",
         [](const PageCall& c) {
             setter(c, reader(bool_arg, "onRight"), [](const PageCall&, PageTray& t, bool on) {
                 t.show_on_right = on;
                 // The right-click menu is the icon's context menu, so the new flag must be
                 // applied to it now.
                 t.apply_menu();
             });
         }},
        {"show_menu",
         [](const PageCall& c) {
             const auto tray = tray_of(c);
             if (!tray) {
                 return;
             }
             if (!tray->menu) {
                 return c.fail("the tray icon has no menu");
             }
             const QRect area = tray->icon->geometry();
             // The menu pops up at the icon's bottom-left corner when the platform reports a valid
             // geometry, and at the cursor otherwise.
             tray->menu->menu->popup(area.isValid() ? area.bottomLeft() : QCursor::pos());
             c.ok();
         }},
        {"set_temp_dir_path",
         [](const PageCall& c) {
             no_op(c, [](const Json& args) -> std::expected<void, std::string> {
                 const auto path = optional_string_arg(args, "path");
                 if (!path) {
                     return std::unexpected(path.error());
                 }
                 return {};
             });
         }},
        {"set_icon_as_template", [](const PageCall& c) { no_op(c, needs_bool("asTemplate")); }},
        {"set_icon_templated", [](const PageCall& c) { no_op(c, needs_bool("asTemplate")); }},
        {"set_native_icon",
         [](const PageCall& c) {
             no_op(c, [](const Json& args) -> std::expected<void, std::string> {
                 const auto name = optional_string_arg(args, "nativeIcon");
                 if (!name) {
                     return std::unexpected(name.error());
                 }
                 return {};
             });
         }},
    };
    return table;
}

} // namespace

CommandTable tray_commands() {
    return rows("tray", commands());
}

} // namespace orvane::framework::detail
