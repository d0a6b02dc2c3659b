/*
 * Lets a RawHttpServer act as an HTTP proxy. A CONNECT request opens a connection to the host:port
 * it names, answers "200 Connection established", and then relays bytes both ways until either
 * side stops. Any other request gets proxy_answer. Each request is recorded by the server before
 * this responder runs.
 */
#include "support/tunnel_proxy.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::test_support {
namespace {

int connect_to(const std::string& authority) {
    // Splits at the last colon, so "host.test:443" gives the host "host.test" and the service
    // "443".
    const auto colon = authority.rfind(':');
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(authority.substr(0, colon).c_str(), authority.substr(colon + 1).c_str(), &hints, &found) != 0) {
        return -1;
    }
    // Only the first address returned is tried.
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

// Copies both ways until one side closes or the server stops.
void relay(int a, int b, const std::atomic<bool>& stopping) {
    char buffer[16384];
    while (!stopping) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // The time-out only lets the loop see the server stopping.
        if (poll(fds, 2, 200) < 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // Hang-ups and errors are read too, so that recv returns 0 or -1 and the relay ends.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !write_all(fds[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(n)))) {
                return;
            }
        }
    }
}

} // namespace

std::string request_line(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

RawHttpServer::Responder tunnel_proxy() {
    return [](int fd, const std::string& request, const std::atomic<bool>& stopping) {
        const std::string line = request_line(request);
        if (!line.starts_with("CONNECT ")) {
            const std::string body = proxy_answer;
            write_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
            return;
        }
        // For "CONNECT host.test:443 HTTP/1.1", the text from offset 8 up to the next space gives
        // "host.test:443".
        const std::string authority = line.substr(8, line.find(' ', 8) - 8);
        const int upstream = connect_to(authority);
        if (upstream < 0) {
            write_all(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        write_all(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
        relay(fd, upstream, stopping);
        // Only the upstream socket is closed here; RawHttpServer::serve closes the client socket.
        close(upstream);
    };
}

} // namespace orvane::test_support
