/*
 * A small HTTP server for tests, built on raw POSIX sockets on loopback. An acceptor thread waits
 * on the listening socket and on a wake pipe. Each accepted connection gets its own thread, which
 * reads one request, records its bytes under mutex_, wakes anyone waiting, and hands the socket to
 * the responder before closing it. The destructor sets stopping_, writes to the pipe to end the
 * acceptor's wait, joins the acceptor and then the connection threads.
 */
#include "support/raw_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::test_support {
namespace {

// Binding to port 0 lets the kernel choose a free port, and getsockname reads back the port it
// chose.
int loopback_listener(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Reads until the headers and the body they announce have arrived, or until the peer closes or
// fails. For example, a blank line found at offset 40 with "Content-Length: 5" gives expected = 40
// + 4 + 5 = 49 bytes.
std::string read_request(int fd) {
    std::string data;
    char buffer[4096];
    std::size_t expected = std::string::npos;
    while (expected == std::string::npos || data.size() < expected) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        const auto head_end = data.find("\r\n\r\n");
        if (expected == std::string::npos && head_end != std::string::npos) {
            std::size_t length = 0;
            const auto at = data.find("\r\nContent-Length: ");
            // Only a header spelled exactly "Content-Length: " inside the head counts; without one
            // the body is taken as empty. The offset 18 is the length of "\r\nContent-Length: ",
            // and stoul stops at the "\r" that follows the digits.
            if (at != std::string::npos && at < head_end) {
                length = std::stoul(data.substr(at + 18));
            }
            expected = head_end + 4 + length;
        }
    }
    return data;
}

} // namespace

// Sends until every byte is out, since send may take only part of the data. MSG_NOSIGNAL makes a
// closed peer fail the call instead of raising SIGPIPE. The function returns false on the first
// failed or zero-length send.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = loopback_listener(port_);
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Started last, because the acceptor reads listener_ and wake_, which must already be set.
    acceptor_ = std::thread([this] { accept_loop(); });
}

RawHttpServer::~RawHttpServer() {
    stopping_ = true;
    (void)!write(wake_[1], "x", 1);
    // The acceptor is the only thread that adds to connections_, so the list can be walked safely
    // only after the acceptor has been joined.
    acceptor_.join();
    for (auto& connection : connections_) {
        connection.join();
    }
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void RawHttpServer::accept_loop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A byte on the wake pipe, or a failed poll, goes back to the loop test, where stopping_
        // ends the loop. The byte is never drained, so every later poll returns at once, which is
        // harmless because the loop is about to exit.
        if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) {
            continue;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

// The request is recorded before the responder runs, so wait_for_requests can see it even while a
// responder is still busy. stopping_ is passed on so that long-running responders can give up when
// the server shuts down.
void RawHttpServer::serve(int fd) {
    const std::string request = read_request(fd);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    changed_.notify_all();
    responder_(fd, request, stopping_);
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Returns true once at least count requests are on record, or false when the timeout passes first.
bool RawHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

// Builds the whole answer once. For example, reply(404, "Not Found", "") gives "HTTP/1.1 404 Not
// Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n". extra_headers is placed as it stands,
// so each header in it must end with "\r\n".
RawHttpServer::Responder RawHttpServer::reply(int status, std::string reason, std::string body,
                                              std::string extra_headers) {
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                        extra_headers + "\r\n" + body;
    return raw(std::move(bytes));
}

RawHttpServer::Responder RawHttpServer::raw(std::string bytes) {
    // Ignores the request and sends the same bytes to every connection. A failed send is not
    // reported.
    return [bytes = std::move(bytes)](int fd, const std::string&, const std::atomic<bool>&) { write_all(fd, bytes); };
}

// Binds a listener and closes it at once, so the port has just been free and now has nothing
// listening on it.
std::uint16_t closed_port() {
    std::uint16_t port = 0;
    close(loopback_listener(port));
    return port;
}

} // namespace orvane::test_support
