#pragma once

#include "framework/detail/core/answer_pieces.hpp"
#include "framework/json.hpp"
#include "framework/runtime_message.hpp"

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
    // Messages up to this length are read on the event loop at once; longer ones on the message reader's thread.
    static constexpr qsizetype kInlineMessageLength = 64 * 1024;
    static constexpr qsizetype kMaxPieceLength = 1024 * 1024;
    // Answers and messages whose JSON text is shorter than this are written on the event loop, longer ones on the
    // answer worker: below it, handing the value over costs more than writing it.
    static constexpr std::size_t kInlineTextLength = 64 * 1024;

    PageBridge(Runtime& runtime, std::weak_ptr<WindowSlot> slot, QObject* parent);

    Q_INVOKABLE void invoke(const QString& doc, const QString& message);
    // The same message with "%", quotes, backslashes and control characters written as %XX: the page runtime's
    // form, which the engine's web channel reads far faster.
    Q_INVOKABLE void invoke_escaped(const QString& doc, const QString& message);
    // A piece of an escaped message too big to cross the web channel at once, which the engine would convert in one
    // go on the event loop: the runtime sends it in pieces of kMaxPieceLength units at most, the last through
    // `invoke_escaped`.
    Q_INVOKABLE void invoke_piece(const QString& doc, const QString& piece);
    // A new document announces itself as soon as its runtime is connected: what the page before it made goes now.
    Q_INVOKABLE void attach(const QString& doc);

    // Writes a big value's text away from the event loop.
    void answer(const std::string& doc, std::uint64_t callback, bool ok, Json value);
    // An answer already written as JSON text (UTF-8). A big one leaves in pieces, one per turn of the event loop;
    // `hold` goes once its last piece has left or the page has gone.
    void answer_text(const std::string& doc, std::uint64_t callback, bool ok, std::string json, AnswerHold hold = {});
    void send(const std::string& doc, std::uint64_t channel, const Json& value);
    // A message already written as JSON text: a big one leaves in pieces like an answer, and the messages to one
    // channel arrive in the order sent.
    void send_text(const std::string& doc, std::uint64_t channel, PageText text, AnswerHold hold = {});
    std::shared_ptr<WindowSlot> window_slot() const { return slot_.lock(); }
    const std::string& current_doc() const { return current_doc_; }
    // The document's renderer is gone: nothing of it is current any more, and the next document is new.
    void forget_document() { current_doc_.clear(); }

signals:
    void response(const QString& doc, double callback, bool ok, const QString& payload);
    // A piece of a big answer or message; the call's `response` or the channel's `message` carries the last piece,
    // and the page joins them.
    void piece(const QString& doc, double callback, const QString& payload);
    void message(const QString& doc, double channel, const QString& payload);

private:
    // false: not a document id.
    bool enter(const QString& doc);
    void take(const QString& doc, const QString& message, bool escaped);
    void read_later(const QString& message, std::shared_ptr<std::string> joined, bool escaped);
    void refuse(const MessageError& error);
    void read(const std::string& doc, qsizetype length, std::expected<RuntimeMessage, MessageError> decoded);
    void schedule_piece();
    void send_piece();

    Runtime& runtime_;
    std::weak_ptr<WindowSlot> slot_;
    std::string current_doc_;
    AnswerPieces pieces_;
    bool piece_due_ = false;
    // Messages of this page at the message reader, and their length in UTF-16 units: while any is there, the next
    // waits behind it, so that the page's calls run in the order it made them.
    int reading_ = 0;
    qsizetype reading_length_ = 0;
    // The pieces so far of a message that comes in pieces (read back from their escapes), or only its head once
    // they passed the bound.
    std::string incoming_;
    bool incoming_over_ = false;
};

// The JSON text a page is sent of `value`.
std::string json_text(const Json& value);
QString to_qstring(const Json& value);
// Whether the JSON text of `value` is longer than `length` bytes, told without writing it and from no more of the
// value than that length covers. Escapes are not counted: it tells where to write the text, not whether it fits.
bool json_longer_than(const Json& value, std::size_t length);

} // namespace orvane::framework::detail
