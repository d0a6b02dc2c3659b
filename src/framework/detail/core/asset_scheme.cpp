/*
 * Registers the app's URL scheme with the web engine and answers requests for it from the embedded
 * assets, which are stored Brotli-compressed. A request must pass method, host and path checks,
 * then is looked up in the asset table and decompressed. For HTML, a content policy is built from
 * the configured policy and the page's script hashes and is written into the document before the
 * reply goes out.
 */
#include "framework/detail/core/asset_scheme.hpp"

#include "framework/brotli_stream.hpp"
#include "framework/content_policy.hpp"
#include "framework/media_types.hpp"
#include "framework/page_origin.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <vector>

namespace orvane::framework::detail {

void register_app_scheme() {
    // The static flag turns repeat calls into no-ops, so the scheme is registered at most once per
    // process.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    QWebEngineUrlScheme scheme(QByteArray(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const EmbeddedAssets& assets, std::string policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), policy_(std::move(policy)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // Any method other than GET is denied before the URL is looked at.
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrl url = job->requestUrl();
    if (url.host().toStdString() != kAppHost) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    std::string path = url.path(QUrl::FullyDecoded).toStdString();
    // An empty path or "/" becomes "/index.html"; every other decoded path is looked up exactly as
    // given.
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const Asset* asset = assets_.find(path);
    if (asset == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto body = brotli_decompress(asset->brotli);
    if (!body) {
        qWarning("cannot serve %s: %s", path.c_str(), body.error().c_str());
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const std::string_view media_type = media_type_for(path);
    if (media_type == "text/html") {
        // The request job cannot set response headers, so the policy travels inside the document.
        std::vector<std::string> hashes = assets_.global_script_hashes;
        // Page hashes are added after the global ones, and only where the table's page equals the
        // request path exactly; a request for "/" has already become "/index.html" and matches
        // that entry.
        for (const auto& [page, page_hashes] : assets_.inline_script_hashes) {
            if (page == path) {
                hashes.insert(hashes.end(), page_hashes.begin(), page_hashes.end());
            }
        }
        const std::string policy = compose_content_policy(policy_, hashes);
        // An empty composed policy leaves the document as it was decompressed.
        if (!policy.empty()) {
            *body = inject_content_policy(*body, policy);
        }
    }
    // Parented to the job, so the buffer is freed along with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(*body));
    job->reply(QByteArray(media_type.data(), static_cast<qsizetype>(media_type.size())), buffer);
}

} // namespace orvane::framework::detail
