#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::updater {

struct UpdaterConfig {
    std::string endpoint;             // https URL of the release manifest
    std::string pubkey;               // Base64 of a minisign public-key file
    std::string current_version;      // semantic version of the running program
    std::filesystem::path executable; // the file an update replaces; empty: the running executable
    // Bounds of one package download: generous for an executable, but an endless or trickling package ends.
    std::uint64_t max_package_bytes = std::uint64_t{512} << 20;
    std::chrono::seconds package_timeout = std::chrono::minutes(30);
    // dpkg's file lists: an executable listed there belongs to a system package.
    std::filesystem::path package_database = "/var/lib/dpkg/info";
};

// The build's own settings: the service host's release endpoint for this platform, the compiled-in key, 1.11.0.
UpdaterConfig default_config();

// The release endpoint with its `target` query value set to this platform's ("linux-x86_64").
std::string endpoint_for_this_platform(std::string_view configured);

struct Update {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    std::string url;
    std::string signature;
};

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind;
    std::optional<std::uint64_t> content_length; // Started: when the server gives it
    std::uint64_t chunk_length = 0;              // Progress
};
using ProgressFn = std::function<void(const DownloadEvent&)>;

// Asks the release endpoint; an update only when its version is newer than the running one and it can be installed:
// its package comes over https, and the executable is no system package's file and its folder is writable.
// Blocks while the request runs.
std::expected<std::optional<Update>, std::string> check(const UpdaterConfig& config);

// A package downloaded and verified, waiting beside the executable until `install` swaps it in; removed again when
// dropped without being installed.
class DownloadedUpdate {
public:
    struct Staged; // opaque outside the updater
    explicit DownloadedUpdate(std::unique_ptr<Staged> staged);
    DownloadedUpdate(DownloadedUpdate&&) noexcept;
    DownloadedUpdate& operator=(DownloadedUpdate&&) noexcept;
    ~DownloadedUpdate();
    Staged& staged() { return *staged_; }

private:
    std::unique_ptr<Staged> staged_;
};

// The first half of `download_and_install`: every check, the download and the signature; nothing is replaced.
std::expected<DownloadedUpdate, std::string> download(const UpdaterConfig& config, const Update& update,
                                                      const ProgressFn& progress);

// The second half: swaps the downloaded package in for the executable.
std::expected<void, std::string> install(DownloadedUpdate downloaded);

// Downloads the package over https, verifies its minisign signature with the configured key and swaps it in for
// the executable. Nothing is replaced unless every check passes. Blocks; reports progress on the calling thread.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const Update& update,
                                                      const ProgressFn& progress);

} // namespace orvane::updater
