/*
 * Builds the private network for the test process. It unshares the network and mount namespaces,
 * brings up loopback and creates a throwaway CA and server certificate with the openssl
 * command-line tool. It then bind-mounts a CA bundle with that CA appended and a hosts file
 * mapping the service hosts to 127.0.0.1. On success the record is kept in a process-wide pointer
 * that private_network returns, and an atexit handler removes the files. Each step reports failure
 * through the reason string and stops the chain.
 */
#include "private_network.hpp"

#include <cstdlib>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::bridge::testing {
namespace {

// Set only after every step succeeds; null means there is no private network.
PrivateNetwork* current = nullptr;

bool run(const std::string& command, std::string& reason) {
    // Output is discarded. Any nonzero result, including a shell that could not start, counts as
    // failure.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        reason = "command failed: " + command;
        return false;
    }
    return true;
}

bool loopback_up(std::string& reason) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
    // The comma expression sets IFF_UP on the flags just read and writes them back, keeping lo's
    // other flags. Short-circuiting skips both ioctls when the socket failed.
    const bool ok = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) {
        close(fd);
    }
    if (!ok) {
        reason = "cannot bring up the loopback device";
    }
    return ok;
}

bool bind_over(const std::filesystem::path& source, const char* target, std::string& reason) {
    // Mounts the source file over the target path. Because mounts were made private earlier, this
    // view stays inside the process's own mount namespace.
    if (mount(source.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
        reason = std::string("cannot bind-mount over ") + target;
        return false;
    }
    return true;
}

bool make_certificates(const PrivateNetwork& net, std::string& reason) {
    const std::string d = net.dir.string();
    // The extension file lists both service hosts as subjectAltNames and marks the certificate as
    // a non-CA server certificate.
    std::ofstream(net.dir / "server.ext") << "subjectAltName=DNS:" ORVANE_SERVICE_HOST ",DNS:" ORVANE_CONSOLE_HOST "\n"
                                          << "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n";
    // P-256 keys, written without a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Runs three steps in order: a self-signed CA, then a server key and signing request, then the
    // CA signs the request with the extension file. The && chain stops at the first failing
    // command.
    return run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
                   "/ca.pem -days 2 -subj /CN=bridge-test-ca -addext basicConstraints=critical,CA:TRUE"
                   " -addext keyUsage=critical,keyCertSign,cRLSign",
               reason) &&
           run("openssl req" + ec + " -keyout " + d + "/server.key -out " + d +
                   "/server.csr -subj /CN=" + ORVANE_SERVICE_HOST,
               reason) &&
           run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                   "/ca.key -CAcreateserial" + " -out " + d + "/server.pem -days 2 -extfile " + d + "/server.ext",
               reason);
}

bool write_trust_and_hosts(const PrivateNetwork& net, std::string& reason) {
    constexpr const char* bundle = "/etc/ssl/certs/ca-certificates.crt";
    {
        std::ifstream system_bundle(bundle);
        std::ifstream test_ca(net.dir / "ca.pem");
        std::ofstream out(net.dir / "ca-bundle.crt");
        // The system bundle comes first and the test CA after it, so both the usual roots and the
        // test CA are trusted.
        out << system_bundle.rdbuf() << "\n" << test_ca.rdbuf();
    }
    std::ofstream(net.dir / "hosts") << "127.0.0.1 localhost " ORVANE_SERVICE_HOST " " ORVANE_CONSOLE_HOST "\n"
                                     << "::1 localhost ip6-localhost\n";
    return bind_over(net.dir / "ca-bundle.crt", bundle, reason) && bind_over(net.dir / "hosts", "/etc/hosts", reason);
}

} // namespace

bool enter_private_network(std::string& reason) {
    if (geteuid() != 0 || unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        reason = "needs root and unshare(CLONE_NEWNET | CLONE_NEWNS)";
        return false;
    }
    // Making every mount recursively private keeps the bind mounts below from reaching the
    // original mount namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = "cannot make the mount namespace private";
        return false;
    }
    // mkdtemp replaces the X's in place, so pattern then holds the created directory's path.
    char pattern[] = "/tmp/orvane-bridge-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        reason = "cannot create a temporary directory";
        return false;
    }
    // Heap-allocated and kept on success, so the pointer stays valid for the whole run and for the
    // atexit handler.
    auto* net = new PrivateNetwork{pattern, std::filesystem::path(pattern) / "server.pem",
                                   std::filesystem::path(pattern) / "server.key"};
    // On any failure the directory and the record are removed and current stays null.
    if (!loopback_up(reason) || !make_certificates(*net, reason) || !write_trust_and_hosts(*net, reason)) {
        std::filesystem::remove_all(net->dir);
        delete net;
        return false;
    }
    current = net;
    // The lambda captures nothing because atexit needs a plain function pointer, so it reaches the
    // directory through current.
    std::atexit([] {
        // The bind mounts end with the namespace; only the files need removing (unmount first so they can go).
        umount2("/etc/hosts", MNT_DETACH);
        umount2("/etc/ssl/certs/ca-certificates.crt", MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(current->dir, ignored);
    });
    return true;
}

const PrivateNetwork* private_network() {
    return current;
}

} // namespace orvane::bridge::testing
