#include "support/loopback_server.hpp"

#include <chrono>
#include <stdexcept>
#include <string>

namespace orvane::test_support {

LoopbackServer::LoopbackServer(httplib::Server& server, int port) : server_(server) {
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    // This catches both failure paths: a failed bind to a given port leaves port_ at 0, and
    // bind_to_any_port reports failure with a value that is not positive.
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        // Lets the wait below end even when the listening loop returns without ever running.
        ended_ = true;
    });
    // stop() is ignored until the listening loop runs, so a server ended at once would never stop.
    while (!server_.is_running() && !ended_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ended_) {
        thread_.join();
        throw std::runtime_error("the server on 127.0.0.1:" + std::to_string(port_) + " stopped at once");
    }
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::stop() {
    // After the first stop the thread is joined and no longer joinable, so a later call from the
    // destructor does nothing.
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

} // namespace orvane::test_support
