#pragma once

#include "framework/detail/core/answer_pieces.hpp"
#include "framework/json.hpp"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace orvane::framework::detail {

class Runtime;
struct WindowSlot;

// The one native object a page's runtime talks to over the web channel.
class PageBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageBridge)

public:
    PageBridge(Runtime& runtime, std::weak_ptr<WindowSlot> slot, QObject* parent);

    Q_INVOKABLE void invoke(const QString& doc, const QString& message);
    // A new document announces itself as soon as its runtime is connected: what the page before it made goes now.
    Q_INVOKABLE void attach(const QString& doc);

    void answer(const std::string& doc, std::uint64_t callback, bool ok, const Json& value);
    // An answer already written as JSON text (UTF-8). A big one leaves in pieces, one per turn of the event loop;
    // `hold` goes once its last piece has left or the page has gone.
    void answer_text(const std::string& doc, std::uint64_t callback, bool ok, std::string json, AnswerHold hold = {});
    void send(const std::string& doc, std::uint64_t channel, const Json& value);
    std::shared_ptr<WindowSlot> window_slot() const { return slot_.lock(); }
    const std::string& current_doc() const { return current_doc_; }
    // The document's renderer is gone: nothing of it is current any more, and the next document is new.
    void forget_document() { current_doc_.clear(); }

signals:
    void response(const QString& doc, double callback, bool ok, const QString& payload);
    // A piece of a big answer; the call's `response` carries the last piece, and the page joins them.
    void piece(const QString& doc, double callback, const QString& payload);
    void message(const QString& doc, double channel, const QString& payload);

private:
    // false: not a document id.
    bool enter(const QString& doc);
    void send_piece();

    Runtime& runtime_;
    std::weak_ptr<WindowSlot> slot_;
    std::string current_doc_;
    AnswerPieces pieces_;
    bool piece_due_ = false;
};

QString to_qstring(const Json& value);

} // namespace orvane::framework::detail
