#pragma once

#include <QString>
#include <expected>

namespace orvane::framework::services {

// Desktop notifications over org.freedesktop.Notifications on the session bus.
class Notifications final {
public:
    explicit Notifications(QString app_name);

    // Whether a notification server owns (or can be started for) the well-known name.
    bool available() const;

    // The server's notification id, or a text saying why nothing was shown.
    std::expected<quint32, QString> notify(const QString& title, const QString& body) const;

private:
    QString app_name_;
};

} // namespace orvane::framework::services
