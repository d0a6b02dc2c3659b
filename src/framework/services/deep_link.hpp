#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace orvane::framework::services {

// Links of the program's own URL scheme. The desktop hands them over as command-line arguments (see the
// .desktop entry installed by scripts/install-desktop-entry.sh); later ones come from second starts.
class DeepLinkService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeepLinkService)

public:
    // `launch_args` are this process's own arguments without the program name.
    DeepLinkService(QString scheme, const QStringList& launch_args, QObject* parent = nullptr);

    const QString& scheme() const { return scheme_; }

    // The links of `scheme` among the first launch's arguments (base::is_link_of), in their order; empty when there
    // is none.
    QStringList current() const;

    // Emits newUrls with `urls` unchanged (an empty list is not announced).
    void announce(QStringList urls);

signals:
    void newUrls(QStringList urls);

private:
    QString scheme_;
    QStringList current_;
};

} // namespace orvane::framework::services
