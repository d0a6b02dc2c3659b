/*
 * Runs the updater's check and download_and_install against a local https UpdateServer whose
 * certificate the sandbox trusts, with packages signed by real minisign keys. The Updater fixture
 * sets up a trusted key, an executable script printing 1.11.0, and a newer script served both with
 * a length and chunked. offer publishes a release description, and update builds one directly so
 * install tests can skip the check. Tests cover what check offers or refuses, download limits,
 * installs with progress events, refusals that must leave the executable and its folder untouched,
 * and proxy choice from environment variables.
 */
#include "signing_kit.hpp"
#include "support/tunnel_proxy.hpp"
#include "update_server.hpp"
#include "updater/updater.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/mount.h>
#include <sys/stat.h>

// Runs inside tests/updater/tls-sandbox.sh: own loopback, a test CA trusted by the system bundle.
namespace orvane::updater {
namespace {

using test_support::read_bytes;
using testing::SigningKit;
using testing::UpdateServer;

const std::string old_program = "#!/bin/sh\necho 1.11.0\n";
// The newer script is over 200 KB, so the chunked path sends it in many 4096-byte pieces.
const std::string new_program = "#!/bin/sh\necho 1.12.0\n" + std::string(200000, '#') + "\n";

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        config.pubkey = kit.make_key("release");
        config.current_version = "1.11.0";
        // The server matches paths without the query, so offer can publish under the bare
        // /api/releases/latest.
        config.endpoint = server.url("/api/releases/latest?target=linux-x86_64");
        // Written with mode 0755, the mode the installed replacement is later expected to have.
        config.executable = kit.write("orvane", old_program, true);
        package = kit.write("orvane-1.12.0", new_program);
        server.serve("/orvane-1.12.0", new_program);
        server.serve("/orvane-1.12.0-chunked", new_program);
    }

    void offer(const std::string& version, const std::string& url, const std::string& signature) {
        server.serve("/api/releases/latest", nlohmann::json{{"version", version},
                                                            {"notes", "Faster sync"},
                                                            {"pub_date", "2026-12-01T10:00:00Z"},
                                                            {"url", url},
                                                            {"signature", signature}}
                                                 .dump());
    }

    Update update(const std::string& version, const std::string& url, const std::string& signature) {
        // Builds an update for current version 1.11.0 with the two optional fields left empty.
        return Update{"1.11.0", version, std::nullopt, std::nullopt, url, signature};
    }

    std::size_t files_beside_executable() const {
        std::size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(config.executable.parent_path()))
            n += e.path().filename().string().starts_with(".orvane.update-") ? 1 : 0;
        return n;
    }

    SigningKit kit;
    UpdateServer server{"ORVANE_TEST_TLS_CERT", "ORVANE_TEST_TLS_KEY"};
    UpdaterConfig config;
    std::filesystem::path package;
};

TEST_F(Updater, CheckOffersANewerRelease) {
    offer("1.12.0", server.url("/orvane-1.12.0"), kit.sign("release", package));
    auto found = check(config).value();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->current_version, "1.11.0");
    EXPECT_EQ(found->version, "1.12.0");
    EXPECT_EQ(found->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(found->body, "Faster sync");
    EXPECT_EQ(found->url, server.url("/orvane-1.12.0"));
}

// The folder made read-only for as long as it lives, for root too (the sandbox has its own mount namespace).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        // A bind mount of the folder onto itself, then a read-only remount, blocks writes even for
        // root. mounted_ is true only if both steps succeed.
        mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // MNT_DETACH lets the unmount happen even if the folder is still in use, so later tests write
    // to it normally.
    ~ReadOnlyFolder() { ::umount2(folder_.c_str(), MNT_DETACH); }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

TEST_F(Updater, CheckOffersOnlyWhatCanBeInstalled) {
    const auto signature = kit.sign("release", package);
    // The plain http package URL alone must make check return no update rather than an error.
    offer("1.12.0", "http://127.0.0.1:1/orvane-1.12.0", signature);
    EXPECT_EQ(check(config).value(), std::nullopt) << "a package over plain http can never be installed";
    offer("1.12.0", server.url("/orvane-1.12.0"), signature);
    ASSERT_TRUE(check(config).value());

    {
        ReadOnlyFolder read_only(config.executable.parent_path());
        ASSERT_TRUE(read_only.mounted());
        // The same offer becomes no update while the folder is read-only.
        EXPECT_EQ(check(config).value(), std::nullopt) << "the executable's folder is not writable";
    }

    auto packaged = config;
    packaged.executable = "/usr/bin/env";
    EXPECT_EQ(check(packaged).value(), std::nullopt) << "a system package's file, although root may write there";

    packaged = config;
    // A dpkg-style info folder made in the kit, holding .list files of installed paths.
    packaged.package_database = kit.dir() / "dpkg-info";
    std::filesystem::create_directory(packaged.package_database);
    std::ofstream(packaged.package_database / "other.list") << "/.\n/opt\n/opt/other/other\n";
    // A .md5sums file naming the executable does not count as ownership, so the update is still
    // offered.
    std::ofstream(packaged.package_database / "orvane.md5sums") << config.executable.string() << "\n";
    EXPECT_TRUE(check(packaged).value()) << "the package database lists other files only";
    std::ofstream(packaged.package_database / "orvane-desktop.list")
        << "/.\n"
        << std::filesystem::canonical(config.executable).string() << "\n";
    EXPECT_EQ(check(packaged).value(), std::nullopt) << "the package database lists the executable";
    const auto linked = kit.dir() / "linked-folder";
    // A symlinked folder gives a second spelling of the same path. check must still treat the
    // executable as listed.
    std::filesystem::create_directory_symlink(std::filesystem::canonical(config.executable).parent_path(), linked);
    std::ofstream(packaged.package_database / "orvane-desktop.list")
        << "/.\n"
        << (linked / config.executable.filename()).string() << "\n";
    EXPECT_EQ(check(packaged).value(), std::nullopt) << "the list names the executable through a linked folder";
}

TEST_F(Updater, ThePackageDownloadIsBoundedInSizeAndTime) {
    using namespace std::chrono_literals;
    struct Bound {
        const char* path;
        std::uint64_t max_bytes;
        std::chrono::seconds timeout;
        std::string error;
    };
    server.serve("/orvane-endless", new_program);
    server.serve("/orvane-trickle", new_program);
    const std::string too_large = "The update server sent more data than expected.";
    // An endless body under a 4 MiB cap, then the real package with a cap one byte below its size.
    // Last, a trickle under a 512 MiB cap and a 2 s timeout, which it cannot reach at about ten
    // bytes a second.
    for (const Bound& bound :
         {Bound{"/orvane-endless", 4 << 20, 600s, too_large},
          Bound{"/orvane-1.12.0", new_program.size() - 1, 600s, too_large},
          Bound{"/orvane-trickle", 512 << 20, 2s, "The update server took too long to send the update."}}) {
        config.max_package_bytes = bound.max_bytes;
        config.package_timeout = bound.timeout;
        // A null callback here means progress reporting must be optional.
        auto result = download_and_install(
            config, update("1.12.0", server.url(bound.path), kit.sign("release", package)), nullptr);
        ASSERT_FALSE(result) << bound.path;
        EXPECT_EQ(result.error(), bound.error) << bound.path;
        // Each failure leaves the old program and no staging file, so the next bound starts from
        // the same state.
        EXPECT_EQ(read_bytes(config.executable), old_program);
        EXPECT_EQ(files_beside_executable(), 0u);
    }
}

TEST_F(Updater, CheckFindsNothingForTheSameOrAnOlderVersionOrNoContent) {
    // A rebuild of the same version or a pre-release of it is not newer. For example, 1.11.0-rc.1
    // ranks below 1.11.0.
    for (const char* version : {"1.11.0", "1.10.5", "1.11.0+rebuild", "1.11.0-rc.1"}) {
        offer(version, server.url("/orvane-1.12.0"), "sig");
        EXPECT_EQ(check(config).value(), std::nullopt) << version;
    }
    // The server answers status 204 with no body, which check must treat as no update.
    server.serve("/api/releases/latest", "204");
    EXPECT_EQ(check(config).value(), std::nullopt);
}

TEST_F(Updater, CheckReportsServerAndTransportFailures) {
    server.serve("/api/releases/latest", "503");
    EXPECT_EQ(check(config).error(), "The update server answered with HTTP status 503.");
    server.serve("/api/releases/latest", "{\"version\":");
    EXPECT_EQ(check(config).error(), "The update server sent an invalid update description.");
    // The error names https rather than a transport failure, so the scheme is refused before port
    // 1 is tried.
    config.endpoint = "http://127.0.0.1:1/api/releases/latest";
    EXPECT_EQ(check(config).error(),
              "The update information is not offered over a secure (https) connection, so it was refused.");
}

TEST_F(Updater, CheckRefusesAServerTheSystemDoesNotTrust) {
    // A second server whose certificate the sandbox does not trust. Its body would offer a much
    // newer version if the handshake succeeded.
    UpdateServer untrusted{"ORVANE_TEST_UNTRUSTED_CERT", "ORVANE_TEST_UNTRUSTED_KEY"};
    untrusted.serve("/api/releases/latest", R"({"version":"9.0.0","url":"https://x"})");
    config.endpoint = untrusted.url("/api/releases/latest");
    auto result = check(config);
    ASSERT_FALSE(result);
    // The start of the message is fixed while the transport detail in brackets varies, so only the
    // prefix is compared.
    EXPECT_TRUE(result.error().starts_with("Could not reach the update server (")) << result.error();
}

TEST_F(Updater, SignedUpdateReplacesTheExecutableWithProgress) {
    offer("1.12.0", server.url("/orvane-1.12.0"), kit.sign("release", package));
    auto found = check(config).value().value();
    std::vector<DownloadEvent> events;
    // Events are recorded in order so the Started, Progress and Finished sequence can be checked
    // below.
    ASSERT_TRUE(download_and_install(config, found, [&](const DownloadEvent& e) { events.push_back(e); }));

    EXPECT_EQ(read_bytes(config.executable), new_program);
    struct stat st {};
    ASSERT_EQ(::stat(config.executable.c_str(), &st), 0);
    // The replacement must be executable with exactly mode 755, like the file it replaced.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(files_beside_executable(), 0u);
    // Running the new script shows it is a complete, runnable file, not just matching bytes.
    FILE* run = ::popen(config.executable.c_str(), "r");
    char line[32] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, run));
    ::pclose(run);
    EXPECT_STREQ(line, "1.12.0\n");

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    // Started carries the Content-Length, here the 200023 bytes of new_program.
    EXPECT_EQ(events.front().content_length, new_program.size());
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    std::uint64_t received = 0;
    // Every event between the first and the last must be Progress, and their chunk lengths must
    // add up to the whole package.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        received += events[i].chunk_length;
    }
    EXPECT_EQ(received, new_program.size());
}

TEST_F(Updater, LegacySignatureAndUnknownLengthAlsoInstall) {
    // Starts at 1, so a Started event reporting an unknown length (nullopt) can be told apart from
    // no Started event at all.
    std::optional<std::uint64_t> length = 1;
    auto result = download_and_install(
        config, update("1.12.0", server.url("/orvane-1.12.0-chunked"), kit.sign("release", package, true)),
        [&](const DownloadEvent& e) {
            if (e.kind == DownloadEvent::Kind::Started)
                length = e.content_length;
        });
    ASSERT_TRUE(result) << result.error();
    // The -chunked path sends no Content-Length, so Started must report none.
    EXPECT_EQ(length, std::nullopt);
    EXPECT_EQ(read_bytes(config.executable), new_program);
}

TEST_F(Updater, ALinkedExecutableKeepsItsLink) {
    const auto link = kit.dir() / "orvane-link";
    // The configured executable is a symlink. Installing must write the real file and keep the
    // link a link.
    std::filesystem::create_symlink(config.executable, link);
    const auto real = config.executable;
    config.executable = link;
    ASSERT_TRUE(download_and_install(
        config, update("1.12.0", server.url("/orvane-1.12.0"), kit.sign("release", package)), nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_bytes(real), new_program);
}

struct Refusal {
    const char* name;
    std::string version;
    std::string path;   // served package; "http" makes the URL plain http
    std::string signer; // "" for no signature, "other" for a second key, "wrong-file" for a signature of other bytes
    std::string error;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class UpdaterRefuses : public Updater, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UpdaterRefuses, AndLeavesTheExecutableAlone) {
    const auto& r = GetParam();
    // These bytes differ from the signed package by four extra trailing bytes, so a correct
    // release signature must fail on them.
    server.serve("/tampered", new_program + "evil");
    std::string signature;
    // Only release, other and wrong-file produce a signature. The empty signer leaves it empty,
    // giving the missing-signature case.
    if (r.signer == "release")
        signature = kit.sign("release", package);
    else if (r.signer == "other") {
        kit.make_key("other");
        signature = kit.sign("other", package);
    } else if (r.signer == "wrong-file")
        signature = kit.sign("release", kit.write("something-else", "another release"));
    // Port 1 serves only to make a plain http URL, which must be refused from its scheme.
    auto url = r.path == "http" ? "http://127.0.0.1:1/orvane-1.12.0" : server.url(r.path);
    bool reported_progress = false;

    auto result = download_and_install(config, update(r.version, url, signature),
                                       [&](const DownloadEvent&) { reported_progress = true; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), r.error);
    EXPECT_EQ(read_bytes(config.executable), old_program);
    EXPECT_EQ(files_beside_executable(), 0u);
    // BadSignature, TamperedPackage and PackageMissing are left out here, because they can only be
    // found once the download has started.
    if (r.path == "http" || r.signer.empty() || r.signer == "other" || r.version != "1.12.0") {
        EXPECT_FALSE(reported_progress) << "refused before downloading";
    }
}

// Signature failures reuse verify_file's messages with "Nothing was installed." appended. Refusals
// made before downloading end in "so it was refused.".
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRefuses,
    ::testing::Values(
        Refusal{"BadSignature", "1.12.0", "/orvane-1.12.0", "wrong-file",
                "The downloaded update does not match its signature. Nothing was installed."},
        Refusal{"AnotherKey", "1.12.0", "/orvane-1.12.0", "other",
                "The update was signed with a key this program does not trust. Nothing was installed."},
        Refusal{"TamperedPackage", "1.12.0", "/tampered", "release",
                "The downloaded update does not match its signature. Nothing was installed."},
        Refusal{"MissingSignature", "1.12.0", "/orvane-1.12.0", "", "The update is not signed, so it was refused."},
        Refusal{"Downgrade", "1.10.0", "/orvane-1.12.0", "release",
                "Version 1.10.0 is not newer than the installed version 1.11.0, so it was refused."},
        Refusal{"SameVersion", "1.11.0", "/orvane-1.12.0", "release",
                "Version 1.11.0 is not newer than the installed version 1.11.0, so it was refused."},
        Refusal{"HttpUrl", "1.12.0", "http", "release",
                "The update is not offered over a secure (https) connection, so it was refused."},
        Refusal{"PackageMissing", "1.12.0", "/gone", "release", "The update server answered with HTTP status 404."}),
    [](const auto& info) { return std::string(info.param.name); });

// Both spellings of each variable the proxy lookup may read. They are cleared before and after
// each case so no setting leaks between tests.
constexpr const char* proxy_variables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "no_proxy",   "NO_PROXY"};

struct ProxyCase {
    const char* name;
    // "PROXY" stands for the recording proxy's URL.
    std::vector<std::pair<const char*, std::string>> environment;
    bool through_proxy;
};

void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdaterProxy : public Updater, public ::testing::WithParamInterface<ProxyCase> {
protected:
    static void clear_proxy_variables() {
        for (const char* name : proxy_variables)
            unsetenv(name);
    }
    void TearDown() override { clear_proxy_variables(); }
};

// The check and the download each reach the release server through the proxy the system's settings name, or
// straight when those settings exempt it.
TEST_P(UpdaterProxy, CheckAndDownloadFollowTheSystemSettings) {
    using test_support::RawHttpServer;
    // A raw server running the tunnel_proxy handler; the test reads back every request it
    // received.
    RawHttpServer proxy(test_support::tunnel_proxy());
    clear_proxy_variables();
    for (const auto& [name, value] : GetParam().environment)
        setenv(name, value == "PROXY" ? proxy.url().c_str() : value.c_str(), 1);
    offer("1.12.0", server.url("/orvane-1.12.0"), kit.sign("release", package));

    auto found = check(config);
    ASSERT_TRUE(found && *found) << (found ? "no update offered" : found.error());
    // Requests recorded up to here belong to the check; later ones belong to the download.
    const auto after_check = proxy.requests().size();
    auto installed = download_and_install(config, **found, nullptr);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_bytes(config.executable), new_program);

    const auto requests = proxy.requests();
    // Removes the scheme from the base URL, leaving host:port as a CONNECT request line names it.
    const std::string server_authority = server.url("").substr(std::string("https://").size());
    const std::string connect = "CONNECT " + server_authority + " HTTP/1.1";
    const auto tunnels = [&](std::size_t from, std::size_t to) {
        return std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(from),
                             requests.begin() + static_cast<std::ptrdiff_t>(to),
                             [&](const std::string& r) { return test_support::request_line(r) == connect; });
    };
    const long expected = GetParam().through_proxy ? 1 : 0;
    EXPECT_EQ(tunnels(0, after_check), expected) << "the check";
    EXPECT_EQ(tunnels(after_check, requests.size()), expected) << "the download";
    // With a proxy exactly two requests arrive, one CONNECT each for the check and the download;
    // without one, none arrive.
    EXPECT_EQ(requests.size(), static_cast<std::size_t>(2 * expected)) << "nothing else reached the proxy";
}

INSTANTIATE_TEST_SUITE_P(
    Environment, UpdaterProxy,
    ::testing::Values(ProxyCase{"NoneSet", {}, false}, ProxyCase{"HttpsProxy", {{"https_proxy", "PROXY"}}, true},
                      ProxyCase{"UpperCase", {{"HTTPS_PROXY", "PROXY"}}, true},
                      // libcurl alone ignores http_proxy for https; the desktop's lookup does not.
                      ProxyCase{"HttpProxyServesHttpsToo", {{"http_proxy", "PROXY"}}, true},
                      ProxyCase{"ServerExempt", {{"https_proxy", "PROXY"}, {"no_proxy", "127.0.0.1"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::updater
