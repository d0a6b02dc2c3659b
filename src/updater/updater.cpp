/*
 * Runs an update in three steps. check fetches the manifest and decides whether a newer,
 * installable version is offered. download repeats the version and https checks, confirms the
 * signing key, streams the package into a staged file beside the executable and verifies it.
 * install renames that file over the executable. Because the staged file lives inside
 * DownloadedUpdate, an early return from download, or dropping the result, discards it.
 */
#include "updater/updater.hpp"

#include "updater/https_get.hpp"
#include "updater/install_place.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/staged_file.hpp"
#include "updater/version.hpp"

namespace orvane::updater {
namespace {

// Limits for the manifest fetch: 1 MiB (1 << 20 bytes) and 30 seconds overall.
constexpr std::uint64_t max_manifest_bytes = 1 << 20;
constexpr long manifest_timeout_seconds = 30;

std::string insecure(std::string_view what) {
    return "The " + std::string(what) + " is not offered over a secure (https) connection, so it was refused.";
}

std::string bad_status(long status) {
    return "The update server answered with HTTP status " + std::to_string(status) + ".";
}

} // namespace

std::expected<std::optional<Update>, std::string> check(const UpdaterConfig& config) {
    // The build's own version is checked first, so a bad configured version is reported even when
    // the server cannot be reached.
    auto current = parse_version(config.current_version);
    if (!current)
        return std::unexpected(current.error());
    if (!is_https_url(config.endpoint))
        return std::unexpected(insecure("update information"));

    std::string body;
    auto status = https_get(config.endpoint, {manifest_timeout_seconds, max_manifest_bytes}, nullptr,
                            [&](std::string_view chunk) {
                                body += chunk;
                                return true;
                            });
    if (!status)
        return std::unexpected(status.error());
    // Status 204 is read as no update rather than as an error; any other status except 200 fails.
    if (*status == 204)
        return std::nullopt;
    if (*status != 200)
        return std::unexpected(bad_status(*status));

    auto manifest = parse_manifest(body);
    if (!manifest)
        return std::unexpected(manifest.error());
    auto offered = parse_version(manifest->version);
    if (!offered)
        return std::unexpected("The update server offered an invalid version number.");
    // E.g. when running 1.11.0, an offer of 1.11.0-rc.1 ranks lower and an offer of 1.11.0 is
    // equal, so neither is returned.
    if (*offered <= *current)
        return std::nullopt;
    // An offer that can only fail would come back at every start.
    if (!is_https_url(manifest->url))
        return std::nullopt;
    auto target = config.executable.empty() ? running_executable() : install_target(config.executable);
    // An offer that cannot be installed here is dropped silently rather than reported. That
    // happens when the target cannot be resolved, belongs to a system package or sits in an
    // unwritable folder.
    if (!target || is_from_system_package(*target, config.package_database) || !folder_is_writable(*target))
        return std::nullopt;
    return Update{config.current_version, manifest->version, manifest->pub_date,
                  manifest->notes,        manifest->url,     manifest->signature};
}

// Defined here and held by unique_ptr so the header keeps StagedFile out of view. For the same
// reason the special members below are defaulted here, where Staged is complete.
struct DownloadedUpdate::Staged {
    StagedFile file;
};

DownloadedUpdate::DownloadedUpdate(std::unique_ptr<Staged> staged) : staged_(std::move(staged)) {}
DownloadedUpdate::DownloadedUpdate(DownloadedUpdate&&) noexcept = default;
DownloadedUpdate& DownloadedUpdate::operator=(DownloadedUpdate&&) noexcept = default;
DownloadedUpdate::~DownloadedUpdate() = default;

std::expected<DownloadedUpdate, std::string> download(const UpdaterConfig& config, const Update& update,
                                                      const ProgressFn& progress) {
    // The checks are repeated because download takes whatever Update the caller passes, not only
    // one that check returned.
    auto current = parse_version(config.current_version);
    if (!current)
        return std::unexpected(current.error());
    auto offered = parse_version(update.version);
    if (!offered)
        return std::unexpected("The update server offered an invalid version number.");
    if (*offered <= *current)
        return std::unexpected("Version " + update.version + " is not newer than the installed version " +
                               config.current_version + ", so it was refused.");
    if (!is_https_url(update.url))
        return std::unexpected(insecure("update"));
    if (update.signature.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::unexpected("The update is not signed, so it was refused.");
    auto key = parse_public_key(config.pubkey);
    if (!key)
        return std::unexpected(key.error());
    // Key ids are compared before anything is fetched, so a package signed with another key costs
    // no download.
    if (auto signed_by = check_signature_key(*key, update.signature); !signed_by)
        return std::unexpected(signed_by.error() + " Nothing was installed.");

    auto target = config.executable.empty() ? running_executable() : install_target(config.executable);
    if (!target)
        return std::unexpected(target.error());
    // Created before the request so chunks go straight to disk. Every error return below drops it,
    // which removes the staged file.
    auto staged = StagedFile::beside(*target);
    if (!staged)
        return std::unexpected(staged.error());

    auto report = [&](DownloadEvent event) {
        if (progress)
            progress(event);
    };
    auto status = https_get(
        update.url, {static_cast<long>(config.package_timeout.count()), config.max_package_bytes},
        [&](std::optional<std::uint64_t> length) {
            report({DownloadEvent::Kind::Started, length, 0});
        },
        [&](std::string_view chunk) {
            if (!staged->append(chunk))
                return false;
            report({DownloadEvent::Kind::Progress, std::nullopt, chunk.size()});
            return true;
        });
    if (!status)
        return std::unexpected(status.error());
    if (*status != 200)
        return std::unexpected(bad_status(*status));
    report({DownloadEvent::Kind::Finished, std::nullopt, 0});

    // The signature is checked over the staged file's bytes on disk, after the whole body has
    // arrived.
    if (auto verified = verify_file(*key, update.signature, staged->path()); !verified)
        return std::unexpected(verified.error() + " Nothing was installed.");
    return DownloadedUpdate(std::make_unique<DownloadedUpdate::Staged>(std::move(*staged)));
}

std::expected<void, std::string> install(DownloadedUpdate downloaded) {
    return downloaded.staged().file.commit();
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const Update& update,
                                                      const ProgressFn& progress) {
    auto downloaded = download(config, update, progress);
    if (!downloaded)
        return std::unexpected(downloaded.error());
    return install(std::move(*downloaded));
}

} // namespace orvane::updater
