#include "framework/services/download_names.hpp"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return QString::fromUtf8(utf8.left(end));
}

QString errno_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString safe_download_name(const QString& suggested) {
    const auto last_separator =
        std::max(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    QList<uint> code_points = suggested.mid(last_separator + 1).toUcs4();
    code_points.removeIf(is_control_or_format);
    QString name =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()), code_points.size()).trimmed();
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("download") : numbered_name(name, 0);
}

QString numbered_name(const QString& name, int n) {
    const QString suffix = n > 0 ? QStringLiteral(" (%1)").arg(n) : QString();
    // A dot early in a long name rarely starts an extension; past half the limit the last dot's part is taken,
    // and failing that none, so the base always keeps room.
    auto dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0 && utf8_size(name.mid(dot)) > kMaxFileNameBytes / 2) {
        dot = name.lastIndexOf(QLatin1Char('.'));
        if (utf8_size(name.mid(dot)) > kMaxFileNameBytes / 2) {
            dot = -1;
        }
    }
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const qsizetype room = kMaxFileNameBytes - utf8_size(suffix) - utf8_size(extension);
    return cut_to_bytes(base, room) + suffix + extension;
}

DownloadReservation::DownloadReservation(DownloadReservation&& other) noexcept
    : name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)) {}

DownloadReservation& DownloadReservation::operator=(DownloadReservation&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        name_ = std::move(other.name_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DownloadReservation::~DownloadReservation() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<DownloadReservation, QString> reserve_download_name(const QDir& folder, const QString& name) {
    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString candidate = numbered_name(name, n);
        const QByteArray path = QFile::encodeName(folder.filePath(candidate));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return DownloadReservation(candidate, fd);
        }
        if (errno != EEXIST) {
            return std::unexpected(errno_text(errno));
        }
    }
    return std::unexpected(QStringLiteral("every name up to \"%1\" is taken").arg(numbered_name(name, kMaxNumber)));
}

bool still_reserved(const QDir& folder, const DownloadReservation& reservation) {
    struct stat now {};
    struct stat made {};
    const QByteArray path = QFile::encodeName(folder.filePath(reservation.name()));
    return reservation.fd() >= 0 && ::fstat(reservation.fd(), &made) == 0 && ::lstat(path.constData(), &now) == 0 &&
           S_ISREG(now.st_mode) && now.st_size == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino;
}

void release_reservation(const QDir& folder, const DownloadReservation& reservation) {
    if (still_reserved(folder, reservation)) {
        ::unlink(QFile::encodeName(folder.filePath(reservation.name())).constData());
    }
}

std::expected<QString, QString> make_part_file(const QDir& folder) {
    QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral(".orvane-download-XXXXXX")));
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(errno_text(errno));
    }
    ::close(fd);
    return QFile::decodeName(path).section(QLatin1Char('/'), -1);
}

} // namespace orvane::framework::services
