#pragma once

#include "framework/detail/core/renderer_ends.hpp"
#include "framework/window_config.hpp"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// A top-level window holding one web view.
class WindowHost final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowHost)

public:
    WindowHost(Runtime& runtime, std::shared_ptr<WindowSlot> slot, const WindowConfig& config,
               QWebEngineProfile* profile, const QString& page_script);
    ~WindowHost() override;

    const std::string& label() const;
    QWebEnginePage* page() const { return page_; }
    QWebEngineView* view() const { return view_; }
    const PageLoadHandler& page_load_handler() const { return on_page_load_; }
    const PageStoppedHandler& page_stopped_handler() const { return on_page_stopped_; }
    void load(const QUrl& url);
    bool has_committed_document() const { return committed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page's renderer went (killed, crashed, out of memory): the page comes back, or, when it keeps going,
    // the stopped page takes its place.
    void renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    // Where the page that showed before its renderer ended is loaded again.
    QUrl reload_target() const;
    bool showing_stopped_page() const;
    // Builds the web page the view shows: its scripts, web channel and signals.
    void make_page();
    void replace_page();
    void show_stopped_page(const QUrl& retry);
    // Whether a page of `origin` in this window may show desktop notifications.
    bool may_notify(const QUrl& origin) const;
    // Whether the main frame may go to `url`: a window of the confined group shows only web pages at its top
    // level, besides what the program itself loads there.
    bool may_show(const QUrl& url);

    Runtime& runtime_;
    std::shared_ptr<WindowSlot> slot_;
    QWebEngineProfile* profile_;
    QString page_script_;
    QColor page_background_;
    QWebEngineView* view_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    PageBridge* bridge_ = nullptr;
    PageLoadHandler on_page_load_;
    ReloadTarget reload_target_;
    PageStoppedHandler on_page_stopped_;
    // The window's first address, for a page that never showed one the program can load again.
    QUrl start_url_;
    // What the stopped page's button loads, while it is shown.
    QUrl stopped_for_;
    RendererEnds renderer_ends_;
    bool committed_ = false;
    // What the program itself asked this window to load, until the engine asks about it.
    QUrl program_load_;
    // The program set the stopped page as HTML: the engine asks about it by its data.
    bool program_html_ = false;
};

} // namespace orvane::framework::detail
