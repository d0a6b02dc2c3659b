#pragma once

#include <QDir>
#include <QString>
#include <expected>
#include <utility>

namespace orvane::framework::services {

// The longest file name the file systems we save to take, in bytes of UTF-8.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// A plain file name from whatever name a server or page suggests: no folder parts (either slash), no control or
// format characters (bidi controls and zero-width characters included), no leading dots (".", "..", hidden files),
// at most kMaxFileNameBytes; "download" when nothing is left.
QString safe_download_name(const QString& suggested);

// `name` as "base (n).ext" (the extension from the first dot), or `name` itself for n = 0, with the base cut on a
// code-point boundary so that the whole fits in kMaxFileNameBytes.
QString numbered_name(const QString& name, int n);

// A name taken in a folder by an empty file made for it alone: the file the download becomes is later renamed onto
// it, and only while it is still that empty file. The file is held open meanwhile, so its inode cannot be reused by
// a file put in its place.
class DownloadReservation {
public:
    DownloadReservation(QString name, int fd) : name_(std::move(name)), fd_(fd) {}
    DownloadReservation(DownloadReservation&& other) noexcept;
    DownloadReservation& operator=(DownloadReservation&& other) noexcept;
    ~DownloadReservation();

    const QString& name() const { return name_; }
    int fd() const { return fd_; }

private:
    QString name_;
    int fd_ = -1;
};

// Creates `name`, or else "base (n).ext" with the lowest free n, in `folder` with O_EXCL: an entry of any kind takes
// the name, a dangling link too, and two downloads started together never share one. The error is a reason for
// the user.
std::expected<DownloadReservation, QString> reserve_download_name(const QDir& folder, const QString& name);

// Whether the reservation's path still holds the empty file made for it (not a file someone put there since).
bool still_reserved(const QDir& folder, const DownloadReservation& reservation);

// Removes the reservation's file if it is still the one made for it.
void release_reservation(const QDir& folder, const DownloadReservation& reservation);

// A new empty hidden file in `folder` that the data is written to while it arrives; its name is short, so the web
// engine's own partial file beside it fits too.
std::expected<QString, QString> make_part_file(const QDir& folder);

} // namespace orvane::framework::services
