#pragma once

#include "framework/services/download_names.hpp"

#include <QDir>
#include <QObject>
#include <QString>
#include <expected>
#include <future>
#include <map>
#include <utility>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace orvane::framework::services {
class Notifications;
}

namespace orvane::framework::detail {

// Saves the downloads pages start into the user's download folder under a safe name, and tells the user through
// desktop notifications when each begins and how it ends. The data arrives under hidden names of the saver's own
// (services::DownloadPart) and moves to its name only once complete, to the lowest free "name (n).ext" at that
// moment, never over an existing entry; one that fails or is cancelled leaves nothing behind, and what a killed run
// left is removed when the next saver starts (on a thread of its own; downloads wait for it).
class DownloadSaver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadSaver)

public:
    // `notifications` may be null: the news then goes to the log only.
    explicit DownloadSaver(services::Notifications* notifications, QObject* parent = nullptr);
    ~DownloadSaver() override;
    // From now on the news also goes to the desktop through `notifications` (which outlives this saver).
    void tell_through(services::Notifications* notifications) { notifications_ = notifications; }

    void watch(QWebEngineProfile* profile);

private:
    // The engine's id within its profile: a download it retries before it has a target comes back as a new
    // request with the same id, and keeps its part.
    using Key = std::pair<const QWebEngineProfile*, quint32>;

    struct Pending {
        QWebEngineDownloadRequest* request; // the latest of the engine's requests for this download
        QDir folder;
        QString wanted; // the safe name, before any number
        services::DownloadPart part;
    };

    void start(const QWebEngineProfile* profile, QWebEngineDownloadRequest* download);
    void follow(const Key& key, QWebEngineDownloadRequest* download);
    void conclude(const Key& key, QWebEngineDownloadRequest* download);
    void tell(const QString& title, const QString& body) const;

    services::Notifications* notifications_;
    std::map<Key, Pending> pending_;
    std::future<void> sweep_; // the removal of an earlier run's leftovers
};

} // namespace orvane::framework::detail
