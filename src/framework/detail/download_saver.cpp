#include "framework/detail/download_saver.hpp"

#include "framework/services/notifications.hpp"

#include <QFile>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QtDebug>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace orvane::framework::detail {

namespace {

QByteArray path_in(const QDir& folder, const QString& name) {
    return QFile::encodeName(folder.filePath(name));
}

} // namespace

DownloadSaver::DownloadSaver(services::Notifications* notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {}

DownloadSaver::~DownloadSaver() {
    // Downloads still running when the program ends never complete: their names go back.
    for (const auto& [download, pending] : pending_) {
        services::release_reservation(pending.folder, pending.reservation);
        ::unlink(path_in(pending.folder, pending.part).constData());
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
        download->setDownloadFileName(found->second.part);
        follow(key, download);
        download->accept();
        return;
    }
    const QString name = services::safe_download_name(download->suggestedFileName());
    const QString folder_path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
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
    auto reservation = services::reserve_download_name(folder, name);
    if (!reservation) {
        refuse(tr("no name could be taken in %1 (%2)").arg(folder.path(), reservation.error()));
        return;
    }
    auto part = services::make_part_file(folder);
    if (!part) {
        services::release_reservation(folder, *reservation);
        refuse(tr("no file could be made in %1 (%2)").arg(folder.path(), part.error()));
        return;
    }
    const QString reserved_name = reservation->name();
    pending_.emplace(key, Pending{download, folder, name, std::move(*reservation), *part});
    download->setDownloadDirectory(folder.path());
    download->setDownloadFileName(*part);
    follow(key, download);
    download->accept();
    tell(tr("Download started"), tr("%1 is being saved in %2.").arg(reserved_name, folder.path()));
}

void DownloadSaver::follow(const Key& key, QWebEngineDownloadRequest* download) {
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, [=, this] { conclude(key, download); });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [=, this] { conclude(key, download); });
    connect(download, &QObject::destroyed, this, [=, this] {
        // Gone before it ended (its profile went away): nothing more will be written.
        if (const auto found = pending_.find(key); found != pending_.end() && found->second.request == download) {
            services::release_reservation(found->second.folder, found->second.reservation);
            ::unlink(path_in(found->second.folder, found->second.part).constData());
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
    const Pending pending = std::move(found->second);
    pending_.erase(found);

    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        if (const auto saved = complete(pending); saved) {
            tell(tr("Download finished"), tr("%1 was saved in %2.").arg(*saved, pending.folder.path()));
        } else {
            tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(pending.reservation.name(), saved.error()));
        }
        return;
    }
    services::release_reservation(pending.folder, pending.reservation);
    ::unlink(path_in(pending.folder, pending.part).constData());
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
    tell(tr("Download failed"), tr("%1 was not saved: %2.").arg(pending.reservation.name(), reason));
}

std::expected<QString, QString> DownloadSaver::complete(const Pending& pending) const {
    const QByteArray part = path_in(pending.folder, pending.part);
    std::optional<services::DownloadReservation> again;
    if (!services::still_reserved(pending.folder, pending.reservation)) {
        // Someone took the reserved path meanwhile: that entry stays, the download gets a name of its own.
        auto fresh = services::reserve_download_name(pending.folder, pending.wanted);
        if (!fresh) {
            ::unlink(part.constData());
            return std::unexpected(fresh.error());
        }
        again.emplace(std::move(*fresh));
    }
    const services::DownloadReservation& target = again ? *again : pending.reservation;
    if (::rename(part.constData(), path_in(pending.folder, target.name()).constData()) != 0) {
        const int error = errno;
        services::release_reservation(pending.folder, target);
        ::unlink(part.constData());
        return std::unexpected(QString::fromLocal8Bit(std::strerror(error)));
    }
    return target.name();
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
