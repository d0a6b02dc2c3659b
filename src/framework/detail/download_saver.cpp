#include "framework/detail/download_saver.hpp"

#include "framework/services/notifications.hpp"

#include <QFile>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QtDebug>
#include <system_error>

namespace orvane::framework::detail {

namespace {

QString download_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace

DownloadSaver::DownloadSaver(services::Notifications* notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {
    // Off the start-up path: the folder may be large. The runtime makes the saver once this copy is the only one
    // of the user's, and a download of another copy (sharing the folder over the network) holds its part locked.
    if (const QString folder = download_folder(); !folder.isEmpty()) {
        const auto sweep = [folder] { services::remove_download_leftovers(QDir(folder)); };
        try {
            sweep_ = std::async(std::launch::async, sweep);
        } catch (const std::system_error&) {
            sweep(); // no thread to be had: done here, once
        }
    }
}

DownloadSaver::~DownloadSaver() {
    // Downloads still running when the program ends never complete: nothing of them stays.
    for (auto& [download, pending] : pending_) {
        services::discard_download_part(pending.folder, std::move(pending.part));
    }
}

void DownloadSaver::watch(QWebEngineProfile* profile) {
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [this, profile](QWebEngineDownloadRequest* download) { start(profile, download); });
}

void DownloadSaver::start(const QWebEngineProfile* profile, QWebEngineDownloadRequest* download) {
    const Key key{profile, download->id()};
    if (const auto found = pending_.find(key); found != pending_.end()) {
        found->second.request = download;
        download->setDownloadDirectory(found->second.folder.path());
        download->setDownloadFileName(found->second.part.target());
        follow(key, download);
        download->accept();
        return;
    }
    if (sweep_.valid()) {
        sweep_.get();
    }
    const QString name = services::safe_download_name(download->suggestedFileName());
    const QString folder_path = download_folder();
    QDir folder(folder_path);
    const auto refuse = [&](const QString& reason) {
        download->cancel();
        tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(name, reason));
    };
    if (folder_path.isEmpty() || !folder.mkpath(QStringLiteral("."))) {
        refuse(tr("the download folder %1 cannot be used").arg(folder_path.isEmpty() ? tr("(none)") : folder_path));
        return;
    }
    folder.setPath(folder.absolutePath());
    auto part = services::make_download_part(folder);
    if (!part) {
        refuse(tr("no file could be made in %1 (%2)").arg(folder.path(), part.error()));
        return;
    }
    const QString target = part->target();
    pending_.emplace(key, Pending{download, folder, name, std::move(*part)});
    download->setDownloadDirectory(folder.path());
    download->setDownloadFileName(target);
    follow(key, download);
    download->accept();
    tell(tr("Download started"),
         tr("%1 is being saved in %2.").arg(services::free_download_name(folder, name), folder.path()));
}

void DownloadSaver::follow(const Key& key, QWebEngineDownloadRequest* download) {
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, [=, this] { conclude(key, download); });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [=, this] { conclude(key, download); });
    connect(download, &QObject::destroyed, this, [=, this] {
        // Gone before it ended (its profile went away): nothing more will be written.
        if (const auto found = pending_.find(key); found != pending_.end() && found->second.request == download) {
            services::discard_download_part(found->second.folder, std::move(found->second.part));
            pending_.erase(found);
        }
    });
}

void DownloadSaver::conclude(const Key& key, QWebEngineDownloadRequest* download) {
    const auto state = download->state();
    if (state == QWebEngineDownloadRequest::DownloadRequested ||
        state == QWebEngineDownloadRequest::DownloadInProgress) {
        return;
    }
    const auto found = pending_.find(key);
    if (found == pending_.end() || found->second.request != download) {
        return;
    }
    Pending pending = std::move(found->second);
    pending_.erase(found);

    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        if (const auto saved = services::publish_download(pending.folder, std::move(pending.part), pending.wanted);
            saved) {
            tell(tr("Download finished"), tr("%1 was saved in %2.").arg(*saved, pending.folder.path()));
        } else {
            tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(pending.wanted, saved.error()));
        }
        return;
    }
    services::discard_download_part(pending.folder, std::move(pending.part));
    QString reason = tr("it was cancelled");
    if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
        // Qt names only some of the engine's reasons and calls the others a user's cancel (a body shorter than
        // its announced length among them).
        const auto why = download->interruptReason();
        const bool named = QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>().valueToKey(why);
        reason = named && why != QWebEngineDownloadRequest::UserCanceled ? download->interruptReasonString()
                                                                         : tr("the transfer was interrupted");
        // Nothing here resumes a download, so an interrupted one is over. Removing the request has the engine
        // discard its partial file too; it may have been about to retry on its own.
        download->deleteLater();
    }
    tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(pending.wanted, reason));
}

void DownloadSaver::tell(const QString& title, const QString& body) const {
    if (notifications_ == nullptr) {
        qInfo().noquote() << title << "-" << body;
        return;
    }
    // Without waiting on the bus: a slow or hung notification server must not stall the event loop. Where nothing
    // could be shown, the line goes to the log instead.
    notifications_->notify_async(title, body, {}, 0, [title, body](const std::expected<quint32, QString>& shown) {
        if (!shown) {
            qInfo().noquote() << title << "-" << body;
        }
    });
}

} // namespace orvane::framework::detail
