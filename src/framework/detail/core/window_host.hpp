#pragma once

#include "framework/window_config.hpp"

#include <QUrl>
#include <QWidget>
#include <memory>

class QWebEnginePage;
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
    void load(const QUrl& url);
    bool has_committed_document() const { return committed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether a page of `origin` in this window may show desktop notifications.
    bool may_notify(const QUrl& origin) const;
    // Whether the main frame may go to `url`: a window of the confined group shows only web pages at its top
    // level, besides what the program itself loads there.
    bool may_show(const QUrl& url);

    Runtime& runtime_;
    std::shared_ptr<WindowSlot> slot_;
    QWebEngineView* view_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    PageBridge* bridge_ = nullptr;
    PageLoadHandler on_page_load_;
    bool committed_ = false;
    // What the program itself asked this window to load, until the engine asks about it.
    QUrl program_load_;
};

} // namespace orvane::framework::detail
