#pragma once

#include <QObject>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace orvane::framework::services {
class Notifications;
}

namespace orvane::framework::detail {

// Saves the downloads pages start into the user's download folder, under a safe and unused name, and tells the
// user through desktop notifications when each begins and how it ends.
class DownloadSaver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadSaver)

public:
    // `notifications` may be null: the news then goes to the log only.
    explicit DownloadSaver(services::Notifications* notifications, QObject* parent = nullptr);

    void watch(QWebEngineProfile* profile);

private:
    void start(QWebEngineDownloadRequest* download);
    void finished(QWebEngineDownloadRequest* download);
    void tell(const QString& title, const QString& body) const;

    services::Notifications* notifications_;
};

} // namespace orvane::framework::detail
