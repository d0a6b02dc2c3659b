#include "framework/detail/download_saver.hpp"

#include "framework/services/download_names.hpp"
#include "framework/services/notifications.hpp"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QtDebug>

namespace orvane::framework::detail {

DownloadSaver::DownloadSaver(services::Notifications* notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {}

void DownloadSaver::watch(QWebEngineProfile* profile) {
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadSaver::start);
}

void DownloadSaver::start(QWebEngineDownloadRequest* download) {
    const QString name = services::safe_download_name(download->suggestedFileName());
    const QString folder_path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir folder(folder_path);
    if (folder_path.isEmpty() || !folder.mkpath(QStringLiteral("."))) {
        download->cancel();
        tell(tr("Download failed"), tr("%1 was not saved: the download folder %2 cannot be used.")
                                        .arg(name, folder_path.isEmpty() ? tr("(none)") : folder_path));
        return;
    }
    const QString chosen = services::unused_name_in(folder, name);
    download->setDownloadDirectory(folder.absolutePath());
    download->setDownloadFileName(chosen);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (download->isFinished()) {
            finished(download);
        }
    });
    download->accept();
    tell(tr("Download started"), tr("%1 is being saved in %2.").arg(chosen, folder.absolutePath()));
}

void DownloadSaver::finished(QWebEngineDownloadRequest* download) {
    const QString name = download->downloadFileName();
    if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
        tell(tr("Download finished"), tr("%1 was saved in %2.").arg(name, download->downloadDirectory()));
    } else {
        const QString reason = download->state() == QWebEngineDownloadRequest::DownloadCancelled
                                   ? tr("it was cancelled")
                                   : download->interruptReasonString();
        tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(name, reason));
    }
}

void DownloadSaver::tell(const QString& title, const QString& body) const {
    if (notifications_ != nullptr) {
        if (const auto shown = notifications_->notify(title, body); shown) {
            return;
        }
    }
    qInfo().noquote() << title << "-" << body;
}

} // namespace orvane::framework::detail
