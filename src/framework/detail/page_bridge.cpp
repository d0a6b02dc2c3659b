/*
 * Carries calls between a page's script and the runtime. invoke takes a document id and a message
 * text and hands them to the runtime. answer and send emit Qt signals that carry results and
 * channel messages back, with the JSON turned into text. The bridge remembers the latest document
 * id it saw, and a change of id makes the event hub prune what it holds for this bridge, based on
 * that new id.
 */
#include "framework/detail/page_bridge.hpp"

#include "framework/detail/runtime.hpp"

namespace orvane::framework::detail {

namespace {

constexpr qsizetype kMaxDocLength = 64;

} // namespace

QString to_qstring(const Json& value) {
    // Pages may hand over invalid UTF-8 inside strings; replace it rather than fail the answer.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

PageBridge::PageBridge(Runtime& runtime, std::weak_ptr<WindowSlot> slot, QObject* parent)
    : QObject(parent), runtime_(runtime), slot_(std::move(slot)) {}

void PageBridge::invoke(const QString& doc, const QString& message) {
    // An empty document id, or one longer than 64 characters, is dropped and gets no answer.
    if (doc.isEmpty() || doc.size() > kMaxDocLength) {
        return;
    }
    const std::string doc_text = doc.toStdString();
    // Pruning runs only when the id changes, not on every call from the same document.
    if (doc_text != current_doc_) {
        current_doc_ = doc_text;
        runtime_.events().prune(this, current_doc_);
    }
    runtime_.handle_message(*this, doc_text, message.toStdString());
}

void PageBridge::answer(const std::string& doc, std::uint64_t callback, bool ok, const Json& value) {
    // Ids travel as doubles, the numeric type the signal carries.
    Q_EMIT response(QString::fromStdString(doc), static_cast<double>(callback), ok, to_qstring(value));
}

void PageBridge::send(const std::string& doc, std::uint64_t channel, const Json& value) {
    Q_EMIT message(QString::fromStdString(doc), static_cast<double>(channel), to_qstring(value));
}

} // namespace orvane::framework::detail
