/*
 * Turns suggested names into plain file names and gives each download a hidden, locked place in
 * the target folder until it is complete. A DownloadPart is made first and its target handed to
 * the web engine. Then either publish_download moves the target to a free numbered name, or
 * discard_download_part removes it; both remove the anchor last. Names pass through numbered_name,
 * which cuts them to kMaxFileNameBytes, and the move never overwrites an existing entry.
 * remove_download_leftovers clears parts of earlier runs by their name pattern.
 */
#include "framework/services/download_names.hpp"

#include "base/leftovers.hpp"
#include "base/utf8.hpp"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::framework::services {

namespace {

// Past this many taken names the folder is treated as unusable rather than searched for ever.
constexpr int kMaxNumber = 9999;

bool is_control_or_format(uint c) {
    const auto category = QChar::category(static_cast<char32_t>(c));
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

qsizetype utf8_size(const QString& text) {
    return text.toUtf8().size();
}

// The longest prefix of `text` that fits in `bytes` of UTF-8, ending on a code-point boundary.
QString cut_to_bytes(const QString& text, qsizetype bytes) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes) {
        return text;
    }
    // A negative budget is clamped to zero before the cut.
    const std::size_t end =
        base::utf8_char_start(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                              static_cast<std::size_t>(std::max<qsizetype>(bytes, 0)));
    return QString::fromUtf8(utf8.left(static_cast<qsizetype>(end)));
}

QString errno_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

constexpr std::string_view kPartPrefix = ".orvane-download-";

QByteArray path_in(const QDir& folder, const QString& name) {
    return QFile::encodeName(folder.filePath(name));
}

// The ways to give a file a name without replacing an entry there, best first; a file system that refuses one
// (EINVAL or ENOSYS for the flag, EPERM or EOPNOTSUPP for hard links) is asked the next.
enum class Publish { NoReplace, Link, Exclusive };

// 0, or the errno: EEXIST when the name is taken.
int publish_as(const QByteArray& from, const QByteArray& to, Publish& how) {
    // `how` is shared across calls, so once a file system refuses a method, the later candidates
    // of the same publish start at the next one.
    if (how == Publish::NoReplace) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        how = Publish::Link;
    }
    if (how == Publish::Link) {
        // Linking fails with EEXIST on a taken name. After a success the part's own name is
        // removed, leaving the file only under `to`.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
            return errno;
        }
        how = Publish::Exclusive;
    }
    // Only for file systems without either: for that moment the name holds an empty file.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A taken name of any kind fails here with EEXIST, so the rename below replaces the empty file
    // this call created.
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    if (::rename(from.constData(), to.constData()) != 0) {
        // errno is saved before unlink can change it; removing the placeholder leaves the name
        // free after a failed move.
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

} // namespace

QString safe_download_name(const QString& suggested) {
    // Only the text after the last slash of either kind is kept; with none, lastIndexOf gives -1
    // and the whole text stays. For example, "a/b\..c.txt" becomes "..c.txt" here and "c.txt" once
    // the dots go.
    const auto last_separator =
        std::max(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    // Working in UCS-4 removes each code point whole, including those that UTF-16 stores as two
    // units.
    QList<uint> code_points = suggested.mid(last_separator + 1).toUcs4();
    code_points.removeIf(is_control_or_format);
    QString name =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()), code_points.size()).trimmed();
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    // Trimmed again because removing dots can expose spaces, as in ". name".
    name = name.trimmed();
    // numbered_name with 0 adds no number but still cuts the name to kMaxFileNameBytes.
    return name.isEmpty() ? QStringLiteral("download") : numbered_name(name, 0);
}

QString numbered_name(const QString& name, int n) {
    const QString suffix = n > 0 ? QStringLiteral(" (%1)").arg(n) : QString();
    // A dot early in a long name rarely starts an extension; past half the limit the last dot's part is taken,
    // and failing that none, so the base always keeps room.
    auto dot = name.indexOf(QLatin1Char('.'));
    // Example: "report.tar.gz" keeps ".tar.gz" as its extension, so n = 2 gives "report
    // (2).tar.gz". A name starting with a dot has dot 0 and gets no extension.
    if (dot > 0 && utf8_size(name.mid(dot)) > kMaxFileNameBytes / 2) {
        dot = name.lastIndexOf(QLatin1Char('.'));
        if (utf8_size(name.mid(dot)) > kMaxFileNameBytes / 2) {
            dot = -1;
        }
    }
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Any extension kept is at most half the limit, so room stays positive. For example, a
    // 300-byte base with ".txt" and n = 0 leaves 255 - 4 = 251 bytes for the base.
    const qsizetype room = kMaxFileNameBytes - utf8_size(suffix) - utf8_size(extension);
    return cut_to_bytes(base, room) + suffix + extension;
}

DownloadPart::DownloadPart(DownloadPart&& other) noexcept
    : anchor_(std::move(other.anchor_)), fd_(std::exchange(other.fd_, -1)) {}

DownloadPart& DownloadPart::operator=(DownloadPart&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor first releases the lock on this part's previous anchor.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        anchor_ = std::move(other.anchor_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DownloadPart::~DownloadPart() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<DownloadPart, QString> make_download_part(const QDir& folder) {
    // The name is a template for base::create_held_file. Only the last path component of `path` is
    // kept, so later names are joined to `folder` again through path_in.
    std::string path = QFile::encodeName(folder.filePath(QString::fromLatin1(kPartPrefix.data(), kPartPrefix.size()) +
                                                         QStringLiteral("XXXXXX")))
                           .toStdString();
    const auto fd = base::create_held_file(path);
    if (!fd) {
        return std::unexpected(errno_text(fd.error()));
    }
    return DownloadPart(QFile::decodeName(QByteArray::fromStdString(path)).section(QLatin1Char('/'), -1), *fd);
}

void discard_download_part(const QDir& folder, DownloadPart part) {
    const QString target = part.target();
    // The engine's partial file and the target go first and the anchor last; `part`, held by
    // value, keeps its lock while they are removed.
    for (const QString& name : {target + QStringLiteral(".download"), target, part.anchor()}) {
        ::unlink(path_in(folder, name).constData());
    }
}

QString free_download_name(const QDir& folder, const QString& name) {
    struct stat st {};
    for (int n = 0; n < kMaxNumber; ++n) {
        const QString candidate = numbered_name(name, n);
        // lstat does not follow links, so a dangling link counts as taken. Any error other than
        // ENOENT, such as a denied access, also skips the candidate.
        if (::lstat(path_in(folder, candidate).constData(), &st) != 0 && errno == ENOENT) {
            return candidate;
        }
    }
    // With no free name below kMaxNumber, the kMaxNumber name is returned without a check; it is
    // also the last one publish_download tries.
    return numbered_name(name, kMaxNumber);
}

std::expected<QString, QString> publish_download(const QDir& folder, DownloadPart part, const QString& name) {
    const QByteArray from = path_in(folder, part.target());
    Publish how = Publish::NoReplace;
    int error = 0;
    // EEXIST moves on to the next number; any other error ends the search.
    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString candidate = numbered_name(name, n);
        error = publish_as(from, path_in(folder, candidate), how);
        if (error == 0) {
            ::unlink(path_in(folder, part.anchor()).constData());
            return candidate;
        }
        if (error != EEXIST) {
            break;
        }
    }
    // On any failure the engine's files and the anchor are removed, so nothing stays under the
    // hidden names.
    discard_download_part(folder, std::move(part));
    if (error == EEXIST) {
        return std::unexpected(QStringLiteral("every name up to \"%1\" is taken").arg(numbered_name(name, kMaxNumber)));
    }
    return std::unexpected(errno_text(error));
}

int remove_download_leftovers(const QDir& folder) {
    static constexpr std::array<std::string_view, 4> kSuffixes{"", ".part", ".part.download", ".download"};
    return base::remove_leftovers(QFile::encodeName(folder.path()).toStdString(),
                                  [](std::string_view name) -> std::optional<std::string> {
                                      // The six characters after the prefix must pass
                                      // base::is_temporary_suffix, and what follows them must be
                                      // one of kSuffixes, where the empty suffix is the anchor
                                      // itself. A match maps to its anchor's name; anything else
                                      // gives nullopt and is left alone.
                                      constexpr std::size_t anchor_size = kPartPrefix.size() + 6;
                                      if (!name.starts_with(kPartPrefix) || name.size() < anchor_size ||
                                          !base::is_temporary_suffix(name.substr(kPartPrefix.size(), 6)) ||
                                          std::ranges::find(kSuffixes, name.substr(anchor_size)) == kSuffixes.end()) {
                                          return std::nullopt;
                                      }
                                      return std::string(name.substr(0, anchor_size));
                                  });
}

} // namespace orvane::framework::services
