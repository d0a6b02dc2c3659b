/*
 * Lists the predefined items a page may name, with their default texts, and carries out a
 * predefined item's action on the window of the page that made it. Editing items become web
 * actions on the window's page, window items act on its host, Quit asks the runtime to exit, and
 * About shows a box with the product's name and version.
 */
#include "framework/detail/facilities/menu/predefined_items.hpp"

#include "framework/detail/core/window_host.hpp"
#include "framework/detail/core/window_slot.hpp"

#include <QMessageBox>
#include <QWebEnginePage>

namespace orvane::framework::detail::menu {

// The std::less<> comparator lets callers look up by string_view without building a string.
const std::map<std::string, std::string, std::less<>>& predefined_item_texts() {
    static const std::map<std::string, std::string, std::less<>> texts{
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
    return texts;
}

void run_predefined(Runtime& runtime, const std::string& owner, const std::string& item) {
    // The window is found under the name page_window derives from the owner. If it is gone, host
    // stays null and window actions do nothing.
    const auto slot = runtime.find_window(std::string(page_window(owner)));
    WindowHost* host = slot ? slot->host.data() : nullptr;
    static const std::map<std::string, QWebEnginePage::WebAction, std::less<>> edits{
        {"Copy", QWebEnginePage::Copy}, {"Cut", QWebEnginePage::Cut},   {"Paste", QWebEnginePage::Paste},
        {"Undo", QWebEnginePage::Undo}, {"Redo", QWebEnginePage::Redo}, {"SelectAll", QWebEnginePage::SelectAll},
    };
    // Separator, Services, HideOthers, ShowAll, BringAllToFront and any unknown name match no
    // branch and do nothing.
    if (const auto edit = edits.find(item); edit != edits.end()) {
        if (host != nullptr) {
            host->page()->triggerAction(edit->second);
        }
    } else if (item == "Minimize" && host != nullptr) {
        host->showMinimized();
    } else if (item == "Maximize" && host != nullptr) {
        // Maximize and Fullscreen toggle: a window already in that state is restored to normal.
        host->isMaximized() ? host->showNormal() : host->showMaximized();
    } else if (item == "Fullscreen" && host != nullptr) {
        host->isFullScreen() ? host->showNormal() : host->showFullScreen();
    } else if (item == "Hide" && host != nullptr) {
        host->hide();
    } else if (item == "CloseWindow" && slot) {
        (void)slot->close();
    } else if (item == "Quit") {
        // Quit runs even when the page's window is gone.
        runtime.request_exit(0);
    } else if (item == "About") {
        const auto& identity = runtime.context().identity;
        // About needs no window. A null host gives the box no parent.
        QMessageBox::about(host, QString::fromStdString(identity.product_name),
                           QString::fromStdString(identity.product_name + " " + identity.version));
    }
}

} // namespace orvane::framework::detail::menu
