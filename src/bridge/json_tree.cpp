/*
 * Builds a JsonNode tree from JSON text by driving nlohmann's SAX parser with a handler that keeps
 * a stack of the containers still open. Each scalar, and each container once it closes, is
 * appended to the innermost open container, or becomes the root when none is open. An object's key
 * waits in its frame until its value arrives, so repeated keys are all kept in order. Errors are
 * recorded as text and reported only after parsing stops, and to_plain_json turns a finished tree
 * back into an ordinary nlohmann value.
 */
#include "bridge/json_tree.hpp"

namespace orvane::bridge {
namespace {

class TreeBuilder {
public:
    using json = nlohmann::json;

    explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() { return add(JsonNode{nullptr}); }
    bool boolean(bool value) { return add(JsonNode{value}); }
    // Signed and unsigned integers keep separate alternatives, so values beyond the int64 range
    // are not forced into it.
    bool number_integer(json::number_integer_t value) { return add(JsonNode{static_cast<std::int64_t>(value)}); }
    bool number_unsigned(json::number_unsigned_t value) { return add(JsonNode{static_cast<std::uint64_t>(value)}); }
    // The number's source text is not kept, only its double value.
    bool number_float(json::number_float_t value, const json::string_t&) { return add(JsonNode{value}); }
    bool string(json::string_t& value) { return add(JsonNode{std::move(value)}); }
    // Returning false from any handler stops the parse; here it refuses binary values outright.
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(JsonNode{JsonNode::Members{}}); }
    bool key(json::string_t& name) {
        // Called only inside an object, so open_ has a frame; the name waits there until add pairs
        // it with the next value.
        open_.back().pending_key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonNode{JsonNode::Array{}}); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        error_ = "invalid JSON at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

    // An error recorded during parsing is reported ahead of a missing root.
    std::expected<JsonNode, std::string> result() {
        if (!error_.empty()) {
            return std::unexpected(error_);
        }
        if (!root_) {
            return std::unexpected(std::string("no JSON value"));
        }
        return std::move(*root_);
    }

private:
    struct Frame {
        JsonNode node;
        std::string pending_key;
    };

    bool open(JsonNode node) {
        // Counts open containers: with max_depth 2 an object holding an array is accepted, but an
        // array inside that array is refused; with 0 only a scalar can be parsed.
        if (open_.size() >= max_depth_) {
            error_ = "JSON nested deeper than " + std::to_string(max_depth_) + " levels";
            return false;
        }
        open_.push_back(Frame{std::move(node), {}});
        return true;
    }

    // The parser matches every end event with a start, so open_ is not empty here; the finished
    // container is then handed to its parent like a scalar.
    bool close() {
        JsonNode node = std::move(open_.back().node);
        open_.pop_back();
        return add(std::move(node));
    }

    bool add(JsonNode node) {
        if (open_.empty()) {
            root_ = std::move(node);
            return true;
        }
        Frame& parent = open_.back();
        if (auto* array = std::get_if<JsonNode::Array>(&parent.node.value)) {
            array->push_back(std::move(node));
        } else {
            auto& members = std::get<JsonNode::Members>(parent.node.value);
            // The key is moved out; the next key() overwrites it before it is read again.
            members.names.push_back(std::move(parent.pending_key));
            members.values.push_back(std::move(node));
        }
        return true;
    }

    std::size_t max_depth_;
    std::vector<Frame> open_;
    std::optional<JsonNode> root_;
    std::string error_;
};

} // namespace

std::expected<JsonNode, std::string> parse_json_tree(std::string_view text, std::size_t max_depth) {
    TreeBuilder builder(max_depth);
    // strict requires the value to fill the input apart from whitespace; comments are not skipped,
    // so they are parse errors.
    const bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder,
                                              nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    auto result = builder.result();
    // sax_parse can return false with no error text, as when binary() refuses a value; a root
    // built before that is not taken as success.
    if (!ok && result) {
        return std::unexpected(std::string("JSON input rejected"));
    }
    return result;
}

nlohmann::json to_plain_json(const JsonNode& node) {
    return std::visit(
        [](const auto& value) -> nlohmann::json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, JsonNode::Array>) {
                nlohmann::json array = nlohmann::json::array();
                for (const auto& element : value) {
                    array.push_back(to_plain_json(element));
                }
                return array;
            } else if constexpr (std::is_same_v<T, JsonNode::Members>) {
                nlohmann::json object = nlohmann::json::object();
                for (std::size_t i = 0; i < value.names.size(); ++i) {
                    object[value.names[i]] = to_plain_json(value.values[i]);
                }
                return object;
            } else {
                // Null, bool, both integer kinds, double and string convert directly.
                return nlohmann::json(value);
            }
        },
        node.value);
}

} // namespace orvane::bridge
