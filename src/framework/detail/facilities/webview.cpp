/*
 * Answers the page's "webview" commands: listing the web views the caller may reach, giving a
 * view's position and size in physical pixels, and opening or closing its developer tools. Each
 * window holds exactly one web view, so a web view's label is its window's label and every lookup
 * goes through the window table. Commands after the listing find their window with webview_of and
 * simply stop when it fails, because the failure has already been answered. The devtools toggle
 * exists only in builds with ORVANE_FRAMEWORK_DEVTOOLS.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/pixels.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace orvane::framework::detail {

namespace {

// Every window holds one web view, named as its window is.
std::shared_ptr<WindowSlot> webview_of(const PageCall& call) {
    // With no "label" argument this is the caller's own window; a label of the wrong type, or a
    // window without a live host, answers the page with a failure and returns nullptr.
    return call.window_arg("label", "webview not found");
}

#ifdef ORVANE_FRAMEWORK_DEVTOOLS
// Opens the developer tools of `host`'s page in a window of their own, or closes them when open.
void toggle_devtools(WindowHost& host) {
    QWebEnginePage* page = host.page();
    // An attached tools page means the tools are open, so this call closes them: it detaches them
    // from the page first, then closes the view that showed them.
    if (QWebEnginePage* tools = page->devToolsPage()) {
        page->setDevToolsPage(nullptr);
        if (QWebEngineView* view = QWebEngineView::forPage(tools)) {
            view->close();
        }
        return;
    }
    // A child of the window, so it goes with it, but a window of its own.
    auto* view = new QWebEngineView(&host);
    view->setWindowFlag(Qt::Window);
    // Closing the tools window by hand then deletes the view, which fires `destroyed`, and the
    // connection below detaches the tools page, so the next toggle opens a new view.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setObjectName(QStringLiteral("orvane-devtools"));
    view->setWindowTitle(QStringLiteral("Developer Tools - ") + QString::fromStdString(host.label()));
    view->resize(900, 600);
    page->setDevToolsPage(view->page());
    // Because `page` is the connection's context, the connection goes away if the page is
    // destroyed before the view.
    QObject::connect(view, &QObject::destroyed, page, [page] { page->setDevToolsPage(nullptr); });
    view->show();
}
#endif

} // namespace

CommandTable webview_commands() {
    return rows("webview",
                {
                    {"get_all_webviews",
                     [](const PageCall& call) {
                         Json list = Json::array();
                         for (const auto& slot : call.runtime.window_slots()) {
                             // Only windows with a live host that the caller may reach are listed;
                             // each entry carries the same label twice, as window and as web view.
                             if (slot->host && call.may_reach(slot->label)) {
                                 list.push_back({{"windowLabel", slot->label}, {"label", slot->label}});
                             }
                         }
                         call.ok(std::move(list));
                     }},
                    {"webview_position",
                     [](const PageCall& call) {
                         if (const auto slot = webview_of(call)) {
                             // Maps the view's top-left corner into its host window, giving the
                             // view's offset inside the window in logical pixels, then scales it
                             // by the window's device pixel ratio; with a ratio of 2, an offset of
                             // 30 is reported as 60.
                             const QPoint at = to_physical(slot->host->view()->mapTo(slot->host.data(), QPoint(0, 0)),
                                                           slot->host->devicePixelRatioF());
                             call.ok(Json{{"x", at.x()}, {"y", at.y()}});
                         }
                     }},
                    {"webview_size",
                     [](const PageCall& call) {
                         if (const auto slot = webview_of(call)) {
                             // The size of the view alone, without the rest of the window, scaled
                             // by the same ratio.
                             const QSize size =
                                 to_physical(slot->host->view()->size(), slot->host->devicePixelRatioF());
                             call.ok(Json{{"width", size.width()}, {"height", size.height()}});
                         }
                     }},
                    {"internal_toggle_devtools",
                     [](const PageCall& call) {
                         if (const auto slot = webview_of(call)) {
#ifdef ORVANE_FRAMEWORK_DEVTOOLS
                             toggle_devtools(*slot->host);
                             call.ok();
#else
                             // The window is still looked up first, so a bad label is answered
                             // with "webview not found" even in builds without the tools.
                             call.fail("developer tools are not part of this build");
#endif
                         }
                     }},
                },
                kLabelledWebview);
}

} // namespace orvane::framework::detail
