#include "framework/detail/core/page_bridge.hpp"

#include "framework/detail/core/answer_worker.hpp"
#include "framework/detail/core/message_reader.hpp"
#include "framework/detail/core/runtime.hpp"

#include <QPointer>

namespace orvane::framework::detail {

namespace {

constexpr qsizetype kMaxDocLength = 64;
// No answer carries more to a page than this; a larger one fails instead.
constexpr std::size_t kMaxAnswerLength = 64ULL * 1024 * 1024;

// Takes from `left` what `value`'s text needs at least; false once that is more than was left.
bool fits(const Json& value, std::size_t& left) {
    std::size_t own = 2;
    switch (value.type()) {
    case Json::value_t::string:
        own += value.get_ref<const std::string&>().size();
        break;
    case Json::value_t::array:
        for (const auto& item : value) {
            if (!fits(item, left) || left == 0) {
                return false;
            }
            --left;
        }
        break;
    case Json::value_t::object:
        for (const auto& [key, item] : value.items()) {
            if (key.size() + 4 > left) {
                return false;
            }
            left -= key.size() + 4;
            if (!fits(item, left)) {
                return false;
            }
        }
        break;
    case Json::value_t::binary:
        own += value.get_binary().size() * 4;
        break;
    default:
        // A number, true, false or null: never longer than this.
        own = 24;
        break;
    }
    if (own > left) {
        return false;
    }
    left -= own;
    return true;
}

} // namespace

std::string json_text(const Json& value) {
    // Pages may hand over invalid UTF-8 inside strings; replace it rather than fail the answer.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString to_qstring(const Json& value) {
    return QString::fromStdString(json_text(value));
}

bool json_longer_than(const Json& value, std::size_t length) {
    std::size_t left = length;
    return !fits(value, left);
}

PageBridge::PageBridge(Runtime& runtime, std::weak_ptr<WindowSlot> slot, QObject* parent)
    : QObject(parent), runtime_(runtime), slot_(std::move(slot)) {}

bool PageBridge::enter(const QString& doc) {
    if (doc.isEmpty() || doc.size() > kMaxDocLength) {
        return false;
    }
    const std::string doc_text = doc.toStdString();
    if (doc_text != current_doc_) {
        current_doc_ = doc_text;
        incoming_.clear();
        incoming_over_ = false;
        // What was still on its way to the page before goes unsent.
        pieces_.keep_only(current_doc_);
        runtime_.page_changed(*this, current_doc_);
    }
    return true;
}

void PageBridge::attach(const QString& doc) {
    (void)enter(doc);
}

void PageBridge::invoke(const QString& doc, const QString& message) {
    take(doc, message, false);
}

void PageBridge::invoke_escaped(const QString& doc, const QString& message) {
    take(doc, message, true);
}

namespace {

std::string utf8_of(const QString& message, bool escaped, qsizetype length = -1) {
    std::string text = (length < 0 ? message : message.left(length)).toStdString();
    return escaped ? unescape_message(std::move(text)) : text;
}

} // namespace

void PageBridge::invoke_piece(const QString& doc, const QString& piece) {
    if (!enter(doc) || incoming_over_) {
        return;
    }
    std::string text = utf8_of(piece, true);
    if (incoming_.size() + text.size() > kMaxMessageBytes) {
        // Only the head is kept, to answer the call once its last piece comes.
        incoming_over_ = true;
        incoming_ += text.substr(0, kMessageHeadLength);
        incoming_.resize(std::min(incoming_.size(), kMessageHeadLength));
        return;
    }
    incoming_ += text;
}

void PageBridge::take(const QString& doc, const QString& message, bool escaped) {
    if (!enter(doc)) {
        return;
    }
    if (escaped && (!incoming_.empty() || incoming_over_)) {
        // The last piece of a message that came in pieces.
        auto joined = std::make_shared<std::string>(std::exchange(incoming_, {}));
        const bool over = std::exchange(incoming_over_, false) || message.size() > kMaxPieceLength;
        if (!over) {
            *joined += utf8_of(message, true);
        }
        if (over || joined->size() > kMaxMessageBytes) {
            return refuse(oversize_message(*joined));
        }
        return read_later(QString(), std::move(joined), false);
    }
    // Each UTF-16 unit is at least one byte of UTF-8, and an escape of three units stands for one byte: known too
    // large without converting it.
    const std::size_t least_bytes = static_cast<std::size_t>(message.size()) / (escaped ? 3 : 1);
    const auto head_length = static_cast<qsizetype>(kMessageHeadLength * (escaped ? 3 : 1));
    if (least_bytes > kMaxMessageBytes) {
        return refuse(oversize_message(utf8_of(message, escaped, head_length)));
    }
    if (reading_ == 0 && message.size() <= kInlineMessageLength) {
        runtime_.handle_message(*this, current_doc_, decode_runtime_message(utf8_of(message, escaped)));
        return;
    }
    read_later(message, nullptr, escaped);
}

// Either `message` or, for a message that came in pieces, `joined`.
void PageBridge::read_later(const QString& message, std::shared_ptr<std::string> joined, bool escaped) {
    const qsizetype length = joined ? static_cast<qsizetype>(joined->size()) : message.size();
    // What waits at the reader is held twice (the message and its decoded value): a page that sends faster than
    // the reader reads is refused rather than kept in memory.
    if (reading_ > 0 && static_cast<std::size_t>(reading_length_ + length) > kMaxMessageBytes) {
        const auto head = joined ? joined->substr(0, kMessageHeadLength)
                                 : utf8_of(message, escaped, static_cast<qsizetype>(kMessageHeadLength * 3));
        return refuse(refused_message(head, "the program is still reading this page's earlier messages"));
    }
    ++reading_;
    reading_length_ += length;
    runtime_.message_reader().run([guard = QPointer<PageBridge>(this), doc = current_doc_, message = QString(message),
                                   joined = std::move(joined), escaped, length]() mutable -> MessageReader::Then {
        std::string text = joined ? std::move(*joined) : utf8_of(message, escaped);
        message = QString();
        joined.reset();
        auto decoded = std::make_shared<std::expected<RuntimeMessage, MessageError>>(decode_runtime_message(text));
        return [guard, doc, length, decoded] {
            if (guard) {
                guard->read(doc, length, std::move(*decoded));
            }
        };
    });
}

void PageBridge::read(const std::string& doc, qsizetype length, std::expected<RuntimeMessage, MessageError> decoded) {
    --reading_;
    reading_length_ -= length;
    // A message of a page that has gone meanwhile goes unanswered, like the rest of what that page was sent.
    if (doc == current_doc_) {
        runtime_.handle_message(*this, doc, std::move(decoded));
    }
    // Freeing a big decoded value (millions of numbers) takes as long as making it: done on the reader too.
    if (decoded) {
        runtime_.message_reader().run([payload = std::make_shared<Json>(std::move(decoded->payload))] {
            *payload = Json();
            return MessageReader::Then([] {});
        });
    }
}

void PageBridge::refuse(const MessageError& error) {
    if (error.callback) {
        answer_text(current_doc_, *error.callback, false, json_text(Json(error.text)));
    }
}

void PageBridge::answer(const std::string& doc, std::uint64_t callback, bool ok, Json value) {
    if (!json_longer_than(value, kInlineTextLength)) {
        answer_text(doc, callback, ok, json_text(value));
        return;
    }
    runtime_.answer_worker().run([guard = QPointer<PageBridge>(this), doc, callback, ok,
                                  value = std::make_shared<Json>(std::move(value))]() -> AnswerWorker::Deliver {
        auto text = std::make_shared<std::string>(json_text(*value));
        // Freed here too, not on the event loop.
        *value = Json();
        return [guard, doc, callback, ok, text](AnswerHold hold) {
            if (guard) {
                guard->answer_text(doc, callback, ok, std::move(*text), std::move(hold));
            }
        };
    });
}

void PageBridge::answer_text(const std::string& doc, std::uint64_t callback, bool ok, std::string json,
                             AnswerHold hold) {
    if (json.size() > kMaxAnswerLength) {
        ok = false;
        json = json_text(
            Json("the answer is larger than " + std::to_string(kMaxAnswerLength / (1024 * 1024)) + " MiB of JSON"));
    }
    if (json.size() <= AnswerPieces::kPieceLength) {
        Q_EMIT response(QString::fromStdString(doc), static_cast<double>(callback), ok, QString::fromStdString(json));
        return;
    }
    pieces_.add(doc, callback, ok, std::move(json), std::move(hold));
    schedule_piece();
}

void PageBridge::send(const std::string& doc, std::uint64_t channel, const Json& value) {
    send_text(doc, channel, PageText{json_text(value), nullptr, {}});
}

void PageBridge::send_text(const std::string& doc, std::uint64_t channel, PageText text, AnswerHold hold) {
    if (text.size() <= AnswerPieces::kPieceLength && !pieces_.holds_message(doc, channel)) {
        Q_EMIT message(QString::fromStdString(doc), static_cast<double>(channel),
                       QString::fromStdString(text.joined()));
        return;
    }
    pieces_.add_message(doc, channel, std::move(text), std::move(hold));
    schedule_piece();
}

void PageBridge::schedule_piece() {
    if (!piece_due_) {
        piece_due_ = true;
        QMetaObject::invokeMethod(this, &PageBridge::send_piece, Qt::QueuedConnection);
    }
}

// One piece per turn: the calls and answers of every other page go between two pieces.
void PageBridge::send_piece() {
    piece_due_ = false;
    auto piece = pieces_.next();
    if (!piece) {
        return;
    }
    if (!pieces_.empty()) {
        schedule_piece();
    }
    const QString doc = QString::fromStdString(piece->doc);
    if (!piece->last) {
        Q_EMIT this->piece(doc, static_cast<double>(piece->callback), piece->text);
    } else if (piece->message) {
        Q_EMIT message(doc, static_cast<double>(piece->callback), piece->text);
    } else {
        Q_EMIT response(doc, static_cast<double>(piece->callback), piece->ok, piece->text);
    }
}

} // namespace orvane::framework::detail
