#pragma once

#include "framework/embedded_assets.hpp"

#include <QWebEngineUrlSchemeHandler>
#include <string>

namespace orvane::framework::detail {

// Registers the app scheme with the web engine; must run before the QApplication exists.
void register_app_scheme();

// Serves the embedded assets under orvane-app://orvane.localhost/, HTML with the page policy in its head.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssetSchemeHandler)

public:
    AssetSchemeHandler(const EmbeddedAssets& assets, std::string policy, QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const EmbeddedAssets& assets_;
    std::string policy_;
};

} // namespace orvane::framework::detail
