#include "bridge/compact_json_writer.hpp"
#include "bridge/protocol_records.hpp"

#include <array>
#include <bitset>

namespace orvane::bridge {
namespace {

constexpr std::array<std::string_view, 6> job_fields{"id", "target", "method", "path", "body", "headers"};
enum Field : std::size_t { Id, Target, Method, Path, Body, Headers };

// Reads the reply as the parser walks it: only the job's fields are kept, everything else is stepped over without
// being built, so a reply's shape cannot make reading it cost more than the reply itself.
class PollReplyReader {
public:
    using json = nlohmann::json;

    bool null() { return value(Event::Null); }
    bool boolean(bool v) {
        return value(Event::Scalar, [&] { body_.boolean(v); });
    }
    bool number_integer(json::number_integer_t v) {
        return value(Event::Scalar, [&] { body_.number_integer(v); });
    }
    bool number_unsigned(json::number_unsigned_t v) {
        return value(Event::Scalar, [&] { body_.number_unsigned(v); });
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        return value(Event::Scalar, [&] { body_.number_float(v); });
    }
    bool string(json::string_t& v) {
        return value(
            Event::String, [&] { body_.string(v); }, &v);
    }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(Event::Object); }
    bool start_array(std::size_t) { return open(Event::Array); }
    bool key(json::string_t& name);
    bool end_object() { return close(true); }
    bool end_array() { return close(false); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        return fail("invalid JSON at byte " + std::to_string(position) + ": " + error.what());
    }

    std::expected<PollResponse, std::string> result(bool parsed) {
        if (!error_.empty()) {
            return std::unexpected(error_);
        }
        if (!parsed || !root_seen_) {
            return std::unexpected(std::string("JSON input rejected"));
        }
        return std::move(reply_);
    }

private:
    enum class Event { Null, Scalar, String, Object, Array };
    // What the next value stands for.
    enum class Slot { Root, Job, Field, Header, Ignored };
    enum class Kind { Reply, PositionalReply, Job, PositionalJob, Headers, Skipped, Body };

    struct Frame {
        explicit Frame(Kind k, Slot n = Slot::Ignored, Field f = Id, std::string h = {})
            : kind(k), next(n), field(f), header(std::move(h)) {}
        Kind kind;
        std::size_t elements = 0; // values read so far, for the positional forms
        Slot next;
        Field field;
        std::string header;
    };

    bool fail(std::string text) {
        if (error_.empty()) {
            error_ = std::move(text);
        }
        return false;
    }

    static std::string must_be(Field field, std::string_view what) {
        return "`" + std::string(job_fields[field]) + "` must be " + std::string(what);
    }

    // The slot of the value about to start, counted for the positional forms.
    std::expected<Frame, std::string> take_slot() {
        if (frames_.empty()) {
            return Frame(Kind::Reply, Slot::Root);
        }
        Frame& top = frames_.back();
        if (top.kind == Kind::PositionalReply) {
            if (top.elements++ > 0) {
                return std::unexpected(std::string("a positional poll response needs exactly 1 element"));
            }
            return Frame(top.kind, Slot::Job);
        }
        if (top.kind == Kind::PositionalJob) {
            if (top.elements >= job_fields.size()) {
                return std::unexpected(std::string("a positional job needs exactly 6 elements"));
            }
            return Frame(top.kind, Slot::Field, static_cast<Field>(top.elements++));
        }
        Frame slot(top.kind, top.next, top.field, std::move(top.header));
        top.next = Slot::Ignored;
        return slot;
    }

    template <typename WriteBody = void (*)()>
    bool value(
        Event event, WriteBody write_body = [] {}, json::string_t* text = nullptr) {
        if (!frames_.empty() && frames_.back().kind == Kind::Skipped) {
            return true;
        }
        if (!frames_.empty() && frames_.back().kind == Kind::Body) {
            if (event == Event::Null) {
                body_.null();
            } else {
                write_body();
            }
            return true;
        }
        auto slot = take_slot();
        if (!slot) {
            return fail(slot.error());
        }
        switch (slot->next) {
        case Slot::Root:
            return fail("poll response must be an object or an array");
        case Slot::Job:
            return event == Event::Null || fail("`job` must be an object, an array or null");
        case Slot::Header:
            if (event != Event::String) {
                return fail("header `" + slot->header + "` must have a string value");
            }
            (*job_.headers).insert_or_assign(std::move(slot->header), std::move(*text));
            return true;
        case Slot::Ignored:
            return true;
        case Slot::Field:
            return field_value(slot->field, event, write_body, text);
        }
        return true;
    }

    template <typename WriteBody>
    bool field_value(Field field, Event event, WriteBody& write_body, json::string_t* text) {
        switch (field) {
        case Id:
        case Target:
            if (event != Event::String) {
                return fail(must_be(field, "a string"));
            }
            (field == Id ? job_.id : job_.target) = std::move(*text);
            return true;
        case Method:
        case Path:
            if (event == Event::Null) {
                return true;
            }
            if (event != Event::String) {
                return fail(must_be(field, "a string"));
            }
            (field == Method ? job_.method : job_.path) = std::move(*text);
            return true;
        case Body:
            if (event != Event::Null) {
                write_body();
                job_.body = body_.take();
                body_ = {};
            }
            return true;
        case Headers:
            return event == Event::Null || fail("`headers` must be an object");
        }
        return true;
    }

    bool open(Event event) {
        if (++depth_ > max_json_depth) {
            return fail("JSON nested deeper than " + std::to_string(max_json_depth) + " levels");
        }
        const bool object = event == Event::Object;
        if (!frames_.empty() && (frames_.back().kind == Kind::Skipped || frames_.back().kind == Kind::Body)) {
            if (frames_.back().kind == Kind::Body) {
                object ? body_.start_object() : body_.start_array();
            }
            ++frames_.back().elements; // nesting inside the skipped or written value
            return true;
        }
        auto slot = take_slot();
        if (!slot) {
            return fail(slot.error());
        }
        switch (slot->next) {
        case Slot::Root:
            root_seen_ = true;
            frames_.push_back(Frame(object ? Kind::Reply : Kind::PositionalReply));
            return true;
        case Slot::Job:
            frames_.push_back(Frame(object ? Kind::Job : Kind::PositionalJob));
            return true;
        case Slot::Header:
            return fail("header `" + slot->header + "` must have a string value");
        case Slot::Ignored:
            frames_.push_back(Frame(Kind::Skipped));
            return true;
        case Slot::Field:
            break;
        }
        if (slot->field == Body) {
            object ? body_.start_object() : body_.start_array();
            frames_.push_back(Frame(Kind::Body));
            return true;
        }
        if (slot->field == Headers && object) {
            job_.headers.emplace();
            frames_.push_back(Frame(Kind::Headers));
            return true;
        }
        return fail(must_be(slot->field, slot->field == Headers ? "an object" : "a string"));
    }

    bool close(bool object) {
        --depth_;
        Frame& top = frames_.back();
        if (top.kind == Kind::Skipped || top.kind == Kind::Body) {
            if (top.kind == Kind::Body) {
                object ? body_.end_object() : body_.end_array();
            }
            if (top.elements > 0) {
                --top.elements;
                return true;
            }
            if (top.kind == Kind::Body) {
                job_.body = body_.take();
                body_ = {};
            }
            frames_.pop_back();
            return true;
        }
        const Kind kind = top.kind;
        const std::size_t elements = top.elements;
        frames_.pop_back();
        if (kind == Kind::PositionalReply && elements != 1) {
            return fail("a positional poll response needs exactly 1 element");
        }
        if (kind == Kind::PositionalJob && elements != job_fields.size()) {
            return fail("a positional job needs exactly 6 elements");
        }
        if (kind == Kind::Job && (!seen_[Id] || !seen_[Target])) {
            return fail("job needs `id` and `target`");
        }
        if (kind == Kind::Job || kind == Kind::PositionalJob) {
            reply_.job = std::move(job_);
        }
        return true;
    }

    std::vector<Frame> frames_;
    std::string error_;
    std::size_t depth_ = 0;
    bool root_seen_ = false;
    std::bitset<6> seen_;
    BridgeJobPayload job_;
    PollResponse reply_;
    CompactJsonWriter body_;
    bool job_key_seen_ = false;
};

bool PollReplyReader::key(json::string_t& name) {
    Frame& top = frames_.back();
    switch (top.kind) {
    case Kind::Body:
        body_.key(name);
        return true;
    case Kind::Skipped:
        return true;
    case Kind::Reply:
        if (name == "job") {
            if (job_key_seen_) {
                return fail("duplicate field `job`");
            }
            job_key_seen_ = true;
            top.next = Slot::Job;
        }
        return true;
    case Kind::Job:
        for (std::size_t i = 0; i < job_fields.size(); ++i) {
            if (name == job_fields[i]) {
                if (seen_[i]) {
                    return fail("duplicate field `" + name + "`");
                }
                seen_[i] = true;
                top.next = Slot::Field;
                top.field = static_cast<Field>(i);
            }
        }
        return true;
    case Kind::Headers:
        top.next = Slot::Header;
        top.header = std::move(name);
        return true;
    case Kind::PositionalReply:
    case Kind::PositionalJob:
        break;
    }
    return true;
}

} // namespace

std::expected<PollResponse, std::string> read_poll_response(std::string_view body) {
    // The parser would step over a byte-order mark; only white space may stand around the value.
    if (body.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(std::string("a byte-order mark before the JSON value"));
    }
    PollReplyReader reader;
    const bool parsed =
        nlohmann::json::sax_parse(body.data(), body.data() + body.size(), &reader, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
    return reader.result(parsed);
}

} // namespace orvane::bridge
