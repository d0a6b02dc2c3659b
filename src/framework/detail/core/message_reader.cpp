#include "framework/detail/core/message_reader.hpp"

#include <QMetaObject>

namespace orvane::framework::detail {

MessageReader::MessageReader() {
    pool_.setMaxThreadCount(1);
    // The thread stays for the next message rather than being made again for each.
    pool_.setExpiryTimeout(-1);
}

MessageReader::~MessageReader() {
    pool_.clear();
    pool_.waitForDone();
}

void MessageReader::run(std::function<Then()> job) {
    pool_.start([this, job = std::move(job)] { QMetaObject::invokeMethod(&receiver_, job(), Qt::QueuedConnection); });
}

} // namespace orvane::framework::detail
