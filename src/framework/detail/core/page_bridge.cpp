#include "framework/detail/core/page_bridge.hpp"

#include "framework/detail/core/runtime.hpp"

namespace orvane::framework::detail {

namespace {

constexpr qsizetype kMaxDocLength = 64;
// No answer carries more to a page than this; a larger one fails instead.
constexpr std::size_t kMaxAnswerLength = 64ULL * 1024 * 1024;

std::string json_text(const Json& value) {
    // Pages may hand over invalid UTF-8 inside strings; replace it rather than fail the answer.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

QString to_qstring(const Json& value) {
    return QString::fromStdString(json_text(value));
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
    if (enter(doc)) {
        runtime_.handle_message(*this, current_doc_, message.toStdString());
    }
}

void PageBridge::answer(const std::string& doc, std::uint64_t callback, bool ok, const Json& value) {
    answer_text(doc, callback, ok, json_text(value));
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
        piece_due_ = true;
        QMetaObject::invokeMethod(this, &PageBridge::send_piece, Qt::QueuedConnection);
    }
    const QString doc = QString::fromStdString(piece->doc);
    if (piece->last) {
        Q_EMIT response(doc, static_cast<double>(piece->callback), piece->ok, piece->text);
    } else {
        Q_EMIT this->piece(doc, static_cast<double>(piece->callback), piece->text);
    }
}

void PageBridge::send(const std::string& doc, std::uint64_t channel, const Json& value) {
    Q_EMIT message(QString::fromStdString(doc), static_cast<double>(channel), to_qstring(value));
}

} // namespace orvane::framework::detail
