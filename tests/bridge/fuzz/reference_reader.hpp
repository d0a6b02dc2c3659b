#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::bridge::reference {

struct Job {
    std::string id;
    std::string target;
    std::optional<std::string> method;
    std::optional<std::string> path;
    std::optional<nlohmann::json> body;
    std::optional<std::map<std::string, std::string>> headers;
};

// A poll reply read the plain way, to hold the streaming reader against: nlohmann::json parses it into a tree that
// keeps every key, and the record rules are checked on that tree. No value: the reply is refused; a value: it was
// read, with or without a job.
std::optional<std::optional<Job>> read_poll_reply(std::string_view body);

} // namespace orvane::bridge::reference
