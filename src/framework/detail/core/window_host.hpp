#pragma once

#include "framework/detail/core/log_gate.hpp"
#include "framework/detail/core/renderer_ends.hpp"
#include "framework/window_config.hpp"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
class StoppedNotice;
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
    // The page's renderer went (killed, crashed, out of memory): the page comes back after a pause that grows with
    // ends in a row, or, when it keeps going, the stopped page takes its place; when not even that gets a renderer,
    // the notice does.
    void renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    void log_renderer_end(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    // Runs `step` after `pause`, unless a load of the program's comes first.
    void after(RendererEnds::Clock::duration pause, std::function<void()> step);
    // Where the page that showed before its renderer ended is loaded again.
    QUrl reload_target() const;
    bool showing_stopped_page() const;
    // Builds the web page the view shows: its scripts, web channel and signals.
    void make_page();
    void replace_page();
    // A page whose renderer ended gives way to a new one before anything loads in it.
    void fresh_page_if_ended();
    void show_stopped_page(const QUrl& retry);
    // No renderer could be started: the window shows the toolkit's notice in place of the view until the user
    // tries again or the program loads a page.
    void show_notice(const QUrl& retry);
    void leave_notice();
    // Whether a page of `origin` in this window may show desktop notifications.
    bool may_notify(const QUrl& origin) const;
    // Whether the main frame may go to `url`: a window of the confined group shows only web pages at its top
    // level, besides what the program itself loads there.
    bool may_show(const QUrl& url);
    // Internal addresses the engine loads without asking (about:blank): whether the window goes back from `url`.
    bool refuses_unasked(const QUrl& url);
    void log_refusal(const QUrl& url) const;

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
    // The stopped page is what the window shows, or is on its way.
    bool stopped_page_on_ = false;
    RendererEnds renderer_ends_;
    LogGate end_log_;
    // The load or stopped page that waits out the pause after a renderer end.
    QTimer* pause_ = nullptr;
    std::function<void()> after_pause_;
    StoppedNotice* notice_ = nullptr;
    bool waiting_ = false;
    // What the notice's button loads.
    QUrl notice_for_;
    // A load that left the notice, until its document commits: if its renderer ends first, none could start.
    bool trying_ = false;
    // Where the window goes back to once a main-frame load the engine did not ask about has come up.
    QUrl unasked_back_to_;
    bool committed_ = false;
    bool page_ended_ = false;
    // What the program itself asked this window to load, until the engine asks about it.
    QUrl program_load_;
    // The program set the stopped page as HTML: the engine asks about it by its data.
    bool program_html_ = false;
};

} // namespace orvane::framework::detail
