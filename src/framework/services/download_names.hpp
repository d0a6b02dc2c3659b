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

// Where a download is written while it arrives, in the download folder itself (so that the finished file moves to
// its name without a copy): a hidden, empty anchor ".orvane-download-XXXXXX" that this process holds locked for the
// download's life, and the web engine's target beside it, the anchor's name + ".part" (the engine writes it as
// "<target>.download" until the data is complete, then renames it to the target). No file carries the real name
// before publish_download: however the program ends, what it leaves is hidden, and the next start can tell it is
// its own (remove_download_leftovers).
class DownloadPart {
public:
    DownloadPart(QString anchor, int fd) : anchor_(std::move(anchor)), fd_(fd) {}
    DownloadPart(DownloadPart&& other) noexcept;
    DownloadPart& operator=(DownloadPart&& other) noexcept;
    ~DownloadPart();

    const QString& anchor() const { return anchor_; }
    // The file name the engine is given.
    QString target() const { return anchor_ + QStringLiteral(".part"); }

private:
    QString anchor_;
    int fd_ = -1; // holds the anchor's lock
};

// A new part in `folder`. The error is a reason for the user.
std::expected<DownloadPart, QString> make_download_part(const QDir& folder);

// Removes the engine's files of `part` and then its anchor; the part is done with.
void discard_download_part(const QDir& folder, DownloadPart part);

// Gives the complete target of `part` the name `name`, or else "base (n).ext" with the lowest n free at this moment,
// and removes the anchor. An entry of any kind takes a name (a dangling link too): the move never replaces one
// (renameat2 with RENAME_NOREPLACE; where the file system lacks it, a hard link then the part's removal; where it
// has neither, the name is created with O_EXCL and the part renamed onto that empty file). The name given, or a
// reason for the user.
std::expected<QString, QString> publish_download(const QDir& folder, DownloadPart part, const QString& name);

// The name publish_download would give now: what the user is told when a download starts.
QString free_download_name(const QDir& folder, const QString& name);

// Removes what downloads cut short by the end of the program left in `folder`: anchors, targets and the engine's
// partial files of the pattern above (also "<anchor>.download", which earlier versions left), only regular files of
// this user's, none of a download that a running copy holds. The number removed.
int remove_download_leftovers(const QDir& folder);

} // namespace orvane::framework::services
