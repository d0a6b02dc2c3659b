#pragma once

#include "support/raw_http_server.hpp"

namespace orvane::test_support {

inline constexpr const char* proxy_answer = "answered by the proxy";

// Makes a RawHttpServer an HTTP proxy that records every request it gets: a CONNECT is tunnelled to the host it
// names; any other request is answered by the proxy itself with proxy_answer.
RawHttpServer::Responder tunnel_proxy();

// The first line of a recorded request.
std::string request_line(const std::string& request);

} // namespace orvane::test_support
