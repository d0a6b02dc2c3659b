#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::bridge {

// A parsed JSON value that keeps every member of an object, repeated keys included, in document order, so that
// record readers can refuse a repeated field.
struct JsonNode {
    using Array = std::vector<JsonNode>;
    // Names and values side by side: a vector of pairs would need JsonNode complete here.
    struct Members {
        std::vector<std::string> names;
        std::vector<JsonNode> values;
    };
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Members> value;
};

// Exactly one JSON value with optional surrounding whitespace, nested at most max_depth levels.
std::expected<JsonNode, std::string> parse_json_tree(std::string_view text, std::size_t max_depth);

// Plain JSON value; of repeated keys the last one wins.
nlohmann::json to_plain_json(const JsonNode& node);

} // namespace orvane::bridge
