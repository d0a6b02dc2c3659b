#include "bridge/json_tree.hpp"
#include "bridge/protocol_records.hpp"

#include <array>

namespace orvane::bridge {
namespace {

using Error = std::unexpected<std::string>;

template <typename T> const T* as(const JsonNode& node) {
    return std::get_if<T>(&node.value);
}

bool is_null(const JsonNode& node) {
    return as<std::nullptr_t>(node) != nullptr;
}

std::expected<std::string, std::string> read_string(const JsonNode& node, std::string_view field) {
    if (const auto* text = as<std::string>(node)) {
        return *text;
    }
    return Error("`" + std::string(field) + "` must be a string");
}

std::expected<std::optional<std::string>, std::string> read_optional_string(const JsonNode& node,
                                                                            std::string_view field) {
    if (is_null(node)) {
        return std::nullopt;
    }
    return read_string(node, field);
}

std::expected<std::optional<std::unordered_map<std::string, std::string>>, std::string>
read_headers(const JsonNode& node) {
    if (is_null(node)) {
        return std::nullopt;
    }
    const auto* members = as<JsonNode::Members>(node);
    if (members == nullptr) {
        return Error("`headers` must be an object");
    }
    std::unordered_map<std::string, std::string> headers;
    for (std::size_t m = 0; m < members->names.size(); ++m) {
        const std::string& name = members->names[m];
        const JsonNode& value = members->values[m];
        const auto* text = as<std::string>(value);
        if (text == nullptr) {
            return Error("header `" + name + "` must have a string value");
        }
        headers.insert_or_assign(name, *text);
    }
    return headers;
}

constexpr std::array<std::string_view, 6> job_fields{"id", "target", "method", "path", "body", "headers"};

std::expected<BridgeJobPayload, std::string> read_job_fields(const std::array<const JsonNode*, 6>& fields) {
    if (fields[0] == nullptr || fields[1] == nullptr) {
        return Error("job needs `id` and `target`");
    }
    BridgeJobPayload job;
    auto id = read_string(*fields[0], "id");
    auto target = read_string(*fields[1], "target");
    if (!id || !target) {
        return Error(!id ? id.error() : target.error());
    }
    job.id = std::move(*id);
    job.target = std::move(*target);
    if (fields[2] != nullptr) {
        auto method = read_optional_string(*fields[2], "method");
        if (!method) {
            return Error(method.error());
        }
        job.method = std::move(*method);
    }
    if (fields[3] != nullptr) {
        auto path = read_optional_string(*fields[3], "path");
        if (!path) {
            return Error(path.error());
        }
        job.path = std::move(*path);
    }
    if (fields[4] != nullptr && !is_null(*fields[4])) {
        job.body = to_plain_json(*fields[4]);
    }
    if (fields[5] != nullptr) {
        auto headers = read_headers(*fields[5]);
        if (!headers) {
            return Error(headers.error());
        }
        job.headers = std::move(*headers);
    }
    return job;
}

std::expected<BridgeJobPayload, std::string> read_job(const JsonNode& node) {
    std::array<const JsonNode*, 6> fields{};
    if (const auto* elements = as<JsonNode::Array>(node)) {
        if (elements->size() != job_fields.size()) {
            return Error("a positional job needs exactly 6 elements");
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            fields[i] = &(*elements)[i];
        }
        return read_job_fields(fields);
    }
    const auto* members = as<JsonNode::Members>(node);
    if (members == nullptr) {
        return Error("`job` must be an object, an array or null");
    }
    for (std::size_t m = 0; m < members->names.size(); ++m) {
        const std::string& name = members->names[m];
        const JsonNode& value = members->values[m];
        for (std::size_t i = 0; i < job_fields.size(); ++i) {
            if (name == job_fields[i]) {
                if (fields[i] != nullptr) {
                    return Error("duplicate field `" + name + "`");
                }
                fields[i] = &value;
            }
        }
    }
    return read_job_fields(fields);
}

std::expected<PollResponse, std::string> read_job_slot(const JsonNode* job) {
    if (job == nullptr || is_null(*job)) {
        return PollResponse{};
    }
    auto payload = read_job(*job);
    if (!payload) {
        return Error(payload.error());
    }
    return PollResponse{std::move(*payload)};
}

} // namespace

std::expected<PollResponse, std::string> read_poll_response(std::string_view body) {
    auto tree = parse_json_tree(body, max_json_depth);
    if (!tree) {
        return Error(tree.error());
    }
    if (const auto* elements = as<JsonNode::Array>(*tree)) {
        if (elements->size() != 1) {
            return Error("a positional poll response needs exactly 1 element");
        }
        return read_job_slot(&elements->front());
    }
    const auto* members = as<JsonNode::Members>(*tree);
    if (members == nullptr) {
        return Error("poll response must be an object or an array");
    }
    const JsonNode* job = nullptr;
    for (std::size_t m = 0; m < members->names.size(); ++m) {
        const std::string& name = members->names[m];
        const JsonNode& value = members->values[m];
        if (name == "job") {
            if (job != nullptr) {
                return Error("duplicate field `job`");
            }
            job = &value;
        }
    }
    return read_job_slot(job);
}

} // namespace orvane::bridge
