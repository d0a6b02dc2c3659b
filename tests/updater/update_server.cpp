/*
 * Starts an https server on a loopback listener and answers every GET from a path-to-body map
 * guarded by a mutex, so tests may call serve while requests are in flight. The body or the path
 * suffix picks the reply: a bare status, a streamed body with no length, or a plain body. The
 * destructor raises stopping_ under the mutex and wakes waiting trickle providers before it stops
 * the listener.
 */
#include "update_server.hpp"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace orvane::updater::testing {

UpdateServer::UpdateServer(const char* cert_env, const char* key_env) {
    const char* cert = std::getenv(cert_env);
    const char* key = std::getenv(key_env);
    if (!cert || !key)
        throw std::runtime_error("run through tests/updater/tls-sandbox.sh");
    server_ = std::make_unique<httplib::SSLServer>(cert, key);
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        // The body is copied out under the lock, so none of the streaming below holds the mutex,
        // except the trickle wait.
        std::string body;
        {
            std::lock_guard lock(mutex_);
            auto it = bodies_.find(req.path);
            if (it == bodies_.end()) {
                // req.path excludes the query string, so an endpoint URL with ?target=... still
                // finds a body served under the bare path.
                res.status = 404;
                return;
            }
            body = it->second;
        }
        // For example, a body of "503" answers with status 503 and no content. Any three-byte body
        // starting with a digit is therefore never sent as content.
        if (body.size() == 3 && std::isdigit(static_cast<unsigned char>(body[0]))) {
            res.status = std::stoi(body);
            return;
        }
        if (req.path.ends_with("-endless")) {
            // The body repeated for ever, without a length.
            res.set_chunked_content_provider("application/octet-stream", [body](size_t, httplib::DataSink& sink) {
                // done is never called, so the client keeps receiving the body until it stops
                // reading or a write fails.
                return sink.write(body.data(), body.size());
            });
            return;
        }
        if (req.path.ends_with("-trickle")) {
            // One byte every 100 ms, for as long as the client reads.
            res.set_chunked_content_provider(
                "application/octet-stream", [this, body](size_t offset, httplib::DataSink& sink) {
                    std::unique_lock lock(mutex_);
                    // Waits 100 ms between bytes, but returns false at once when the destructor
                    // sets stopping_, which ends the stream.
                    if (stopped_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; }))
                        return false;
                    // offset counts the bytes already sent, so the modulo cycles through the body.
                    // With a 10-byte body, offset 23 sends byte 3.
                    return sink.write(body.data() + offset % body.size(), 1);
                });
            return;
        }
        if (req.path.ends_with("-chunked")) {
            res.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    if (offset < body.size())
                        sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
                    else
                        sink.done();
                    return true;
                });
            return;
        }
        // Any other path gets the whole body with its length.
        res.set_content(body, "application/octet-stream");
    });
    listener_ = std::make_unique<test_support::LoopbackServer>(*server_);
}

UpdateServer::~UpdateServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    listener_->stop();
}

void UpdateServer::serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier body for the path, so a test can change what one address returns
    // between calls.
    bodies_[path] = std::move(body);
}

std::string UpdateServer::url(const std::string& path) const {
    // The port is the listener's, and path is appended as given, query included.
    return "https://127.0.0.1:" + std::to_string(listener_->port()) + path;
}

} // namespace orvane::updater::testing
