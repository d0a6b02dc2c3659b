#include "framework/detail/core/page_bridge.hpp"

#include "framework/detail/core/runtime.hpp"

namespace orvane::framework::detail {

namespace {

constexpr qsizetype kMaxDocLength = 64;
// No answer carries more to a page than this; a larger one fails instead.
constexpr qsizetype kMaxAnswerLength = 64LL * 1024 * 1024;

} // namespace

QString to_qstring(const Json& value) {
    // Pages may hand over invalid UTF-8 inside strings; replace it rather than fail the answer.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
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
    answer_text(doc, callback, ok, to_qstring(value));
}

void PageBridge::answer_text(const std::string& doc, std::uint64_t callback, bool ok, QString json) {
    if (json.size() > kMaxAnswerLength) {
        ok = false;
        json = to_qstring(
            Json("the answer is larger than " + std::to_string(kMaxAnswerLength / (1024 * 1024)) + " MiB of JSON"));
    }
    Q_EMIT response(QString::fromStdString(doc), static_cast<double>(callback), ok, json);
}

void PageBridge::send(const std::string& doc, std::uint64_t channel, const Json& value) {
    Q_EMIT message(QString::fromStdString(doc), static_cast<double>(channel), to_qstring(value));
}

} // namespace orvane::framework::detail
