/*
 * Reads a poll reply independently of the streaming reader, for the fuzz comparison.
 * nlohmann::json's SAX parser drives TreeBuilder, which builds a Node tree that keeps every object
 * member, repeats included, in order. read_poll_reply and read_job then apply the reply rules to
 * that tree. The root must be an object with at most one "job" key, or a one-element array. The
 * job itself is null, an object naming each field at most once, or a six-element array in field
 * order. The outer optional being empty means the reply is refused; the inner one being empty
 * means it carries no job.
 */
#include "reference_reader.hpp"

#include "bridge/poll_reader.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace orvane::bridge::reference {
namespace {

struct Member;

struct Node {
    // Read only when neither flag is set; a container's scalar stays null.
    nlohmann::json scalar; // null, a boolean, a number or a string
    bool object = false;
    bool array = false;
    std::vector<Member> members; // every key, repeats included, in order
    // Used only when array is set.
    std::vector<Node> elements;

    // The flags are checked first because a container's scalar is also null and would otherwise
    // pass is_null.
    bool is_string() const { return !object && !array && scalar.is_string(); }
    bool is_null() const { return !object && !array && scalar.is_null(); }
};

struct Member {
    std::string key;
    Node value;
};

// As nlohmann::json holds it: a repeated key keeps its last value.
nlohmann::json value_of(const Node& node) {
    if (node.object) {
        nlohmann::json json = nlohmann::json::object();
        for (const auto& member : node.members) {
            // Assignment overwrites, so {"a":1,"a":2} becomes {"a":2}.
            json[member.key] = value_of(member.value);
        }
        return json;
    }
    if (node.array) {
        nlohmann::json json = nlohmann::json::array();
        for (const auto& element : node.elements) {
            json.push_back(value_of(element));
        }
        return json;
    }
    return node.scalar;
}

// Each SAX event places a node in the innermost open container, or at the root when none is open.
// Returning false from any callback aborts the parse, which read_poll_reply treats as a refusal.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(value); }
    // JSON text never produces binary values.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        Node& node = open();
        node.object = true;
        // The check runs after the push, so a container is allowed while the open count equals
        // max_json_depth; the next deeper one stops the parse.
        return stack_.size() <= max_json_depth;
    }
    bool key(string_t& name) override {
        // Held until the member's value is placed.
        key_ = name;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        Node& node = open();
        node.array = true;
        return stack_.size() <= max_json_depth;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    Node root;

private:
    Node& place() {
        if (stack_.empty()) {
            return root;
        }
        Node& parent = *stack_.back();
        if (parent.object) {
            // exchange both moves the key into the member and clears it for the next one.
            return parent.members.emplace_back(Member{std::exchange(key_, {}), Node{}}).value;
        }
        return parent.elements.emplace_back();
    }
    bool add(nlohmann::json value) {
        place().scalar = std::move(value);
        return true;
    }
    // A node's own vector never grows while one of its children is open, so the pointers stay valid.
    Node& open() {
        Node& node = place();
        stack_.push_back(&node);
        return node;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::vector<Node*> stack_;
    std::string key_;
};

// The order matches take_field's case numbers and the six-element array form.
constexpr const char* field_names[] = {"id", "target", "method", "path", "body", "headers"};

// One field by its place in the declaration order; false: the field breaks its rule.
bool take_field(Job& job, std::size_t field, const Node& value) {
    // id and target must be strings. method and path may be null, which leaves them unset. Any
    // non-null body is taken as nlohmann::json would hold it. headers may be null or an object
    // whose every value is a string.
    switch (field) {
    case 0:
    case 1:
        if (!value.is_string()) {
            return false;
        }
        (field == 0 ? job.id : job.target) = value.scalar.get<std::string>();
        return true;
    case 2:
    case 3:
        if (value.is_null()) {
            return true;
        }
        if (!value.is_string()) {
            return false;
        }
        (field == 2 ? job.method : job.path) = value.scalar.get<std::string>();
        return true;
    case 4:
        if (!value.is_null()) {
            job.body = value_of(value);
        }
        return true;
    default:
        if (value.is_null()) {
            return true;
        }
        if (!value.object) {
            return false;
        }
        job.headers.emplace();
        for (const auto& header : value.members) {
            if (!header.value.is_string()) {
                return false;
            }
            (*job.headers)[header.key] = header.value.scalar.get<std::string>();
        }
        return true;
    }
}

std::optional<std::optional<Job>> read_job(const Node& node) {
    using Result = std::optional<std::optional<Job>>;
    // A null job means the reply is taken but carries no job.
    if (node.is_null()) {
        return Result(std::optional<Job>());
    }
    Job job;
    if (node.array) {
        if (node.elements.size() != 6) {
            return std::nullopt;
        }
        for (std::size_t field = 0; field < 6; ++field) {
            if (!take_field(job, field, node.elements[field])) {
                return std::nullopt;
            }
        }
        return Result(std::move(job));
    }
    if (!node.object) {
        return std::nullopt;
    }
    bool seen[6] = {};
    for (const auto& member : node.members) {
        for (std::size_t field = 0; field < 6; ++field) {
            // Members with other names are ignored.
            if (member.key != field_names[field]) {
                continue;
            }
            // A field named twice refuses the whole reply, even when both values are valid.
            if (seen[field] || !take_field(job, field, member.value)) {
                return std::nullopt;
            }
            seen[field] = true;
        }
    }
    // Only id and target are required.
    if (!seen[0] || !seen[1]) {
        return std::nullopt;
    }
    return Result(std::move(job));
}

} // namespace

std::optional<std::optional<Job>> read_poll_reply(std::string_view body) {
    // nlohmann::json passes over a byte-order mark at the start and takes a NUL byte for the end of the text; a reply
    // may hold only white space around its value, and no raw NUL byte belongs in JSON text.
    if (body.starts_with("\xEF\xBB\xBF") || body.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    TreeBuilder tree;
    // Nesting deeper than the reader allows stops the parse.
    if (!nlohmann::json::sax_parse(body.begin(), body.end(), &tree)) {
        return std::nullopt;
    }
    const Node& root = tree.root;
    if (root.array) {
        // An array root holds the job itself, so [null] is taken with no job, while [] or two
        // elements are refused.
        return root.elements.size() == 1 ? read_job(root.elements[0]) : std::nullopt;
    }
    if (!root.object) {
        return std::nullopt;
    }
    const Node* job = nullptr;
    for (const auto& member : root.members) {
        if (member.key == "job") {
            // A second "job" key refuses the reply rather than keeping the last.
            if (job) {
                return std::nullopt;
            }
            job = &member.value;
        }
    }
    // With no "job" key the reply is taken with no job.
    return job ? read_job(*job) : std::optional<std::optional<Job>>(std::optional<Job>());
}

} // namespace orvane::bridge::reference
