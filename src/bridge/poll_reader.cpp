/*
 * Reads a bridge poll reply into a PollResponse in a single pass over the tokenizer's events,
 * checking its shape as it goes. A stack of frames records which container is open, and each
 * frame's `next` slot, set by a key or counted for the array forms, tells the following value
 * whether it is the job, one of the six job fields, a header value or something to skip. Strings
 * arrive as a beginning, pieces and an end, and `sink_` routes the pieces to the body writer, a
 * field's text, the headers or a key buffer. The first broken rule is kept in `error_`, and the
 * handler then returns false.
 */
#include "bridge/poll_reader.hpp"

#include "bridge/compact_json_writer.hpp"
#include "bridge/json_tokenizer.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>

namespace orvane::bridge {
namespace {

// The order matters: a positional job gives its fields in this order, and Field values index this
// array and the `seen_` bits.
constexpr std::array<std::string_view, 6> job_fields{"id", "target", "method", "path", "body", "headers"};
enum Field : std::size_t { Id, Target, Method, Path, Body, Headers };

// Reads the reply as the parser walks it: only the job's fields are kept, everything else is stepped over without
// being built, and long strings pass through in pieces, so a reply's shape cannot make reading it cost more than the
// reply itself.
class PollReplyReader : public JsonEvents {
public:
    // The reply's byte count, used only to reserve room for the body and the headers.
    explicit PollReplyReader(std::size_t reply_size) : reply_size_(reply_size) {}

    bool null() override { return value(Event::Null); }
    bool boolean(bool v) override {
        return value(Event::Scalar, [&] { body_.boolean(v); });
    }
    bool number_integer(std::int64_t v) override {
        return value(Event::Scalar, [&] { body_.number_integer(v); });
    }
    bool number_unsigned(std::uint64_t v) override {
        return value(Event::Scalar, [&] { body_.number_unsigned(v); });
    }
    bool number_float(double v) override {
        return value(Event::Scalar, [&] { body_.number_float(v); });
    }
    bool begin_string(bool key, std::size_t most) override { return key ? begin_key(most) : begin_value(most); }
    bool string_part(std::string_view piece) override;
    bool end_string() override;
    bool start_object() override { return open(Event::Object); }
    bool start_array() override { return open(Event::Array); }
    bool end_object() override { return close(true); }
    bool end_array() override { return close(false); }

    // Checked in this order: a rule the reader broke wins over the tokenizer's error, and a walk
    // that opened no object or array root is refused.
    std::expected<PollResponse, std::string> result(const std::expected<void, std::string>& walked) {
        if (!error_.empty()) {
            return std::unexpected(error_);
        }
        if (!walked) {
            return std::unexpected("invalid JSON: " + walked.error());
        }
        if (!root_seen_) {
            return std::unexpected(std::string("JSON input rejected"));
        }
        return std::move(reply_);
    }

private:
    enum class Event { Null, Scalar, Object, Array };
    // What the next value stands for.
    enum class Slot { Root, Job, Field, Header, Ignored };
    // Reply and Job are the object forms, PositionalReply and PositionalJob the array forms;
    // Skipped and Body stand for a whole ignored or body value and count their own inner nesting
    // in `elements`.
    enum class Kind { Reply, PositionalReply, Job, PositionalJob, Headers, Skipped, Body };
    // Where the pieces of the string being read go.
    enum class Sink { Nowhere, Body, Field, HeaderName, HeaderValue, Name };

    struct Frame {
        explicit Frame(Kind k, Slot n = Slot::Ignored, Field f = Id) : kind(k), next(n), field(f) {}
        Kind kind;
        std::size_t elements = 0; // values read so far, for the positional forms
        Slot next;
        Field field;
    };

    // Keeps only the first error text; returning false lets each caller pass the refusal on.
    bool fail(std::string text) {
        if (error_.empty()) {
            error_ = std::move(text);
        }
        return false;
    }

    static std::string must_be(Field field, std::string_view what) {
        return "`" + std::string(job_fields[field]) + "` must be " + std::string(what);
    }

    bool inside(Kind kind) const { return !frames_.empty() && frames_.back().kind == kind; }

    // The slot of the value about to start, counted for the positional forms.
    std::expected<Frame, std::string> take_slot() {
        // With no open frame the value is the whole reply.
        if (frames_.empty()) {
            return Frame(Kind::Reply, Slot::Root);
        }
        Frame& top = frames_.back();
        if (top.kind == Kind::PositionalReply) {
            // In [null] the null is element 0 and takes the job slot; any second element fails at
            // once.
            if (top.elements++ > 0) {
                return std::unexpected(std::string("a positional poll response needs exactly 1 element"));
            }
            return Frame(top.kind, Slot::Job);
        }
        if (top.kind == Kind::PositionalJob) {
            // Element i stands for job_fields[i]: in ["a","b",null,null,null,null] the two strings
            // are id and target.
            if (top.elements >= job_fields.size()) {
                return std::unexpected(std::string("a positional job needs exactly 6 elements"));
            }
            return Frame(top.kind, Slot::Field, static_cast<Field>(top.elements++));
        }
        // Object forms: the slot comes from the key just read and is reset so it serves one value
        // only; a key that matched nothing leaves it Ignored.
        Frame slot(top.kind, top.next, top.field);
        top.next = Slot::Ignored;
        return slot;
    }

    // Handles null and non-string scalars; write_body writes the scalar into the body when the
    // value belongs there.
    template <typename WriteBody = void (*)()>
    bool value(
        Event event, WriteBody write_body = [] {}) {
        // Values inside a skipped container take no slot and are dropped; values inside the body
        // are written out instead.
        if (inside(Kind::Skipped)) {
            return true;
        }
        if (inside(Kind::Body)) {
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
            // A null job leaves reply_.job empty.
            return event == Event::Null || fail("`job` must be an object, an array or null");
        case Slot::Header:
            return fail("header values must be strings");
        case Slot::Ignored:
            return true;
        case Slot::Field:
            return field_value(slot->field, event, write_body);
        }
        return true;
    }

    template <typename WriteBody> bool field_value(Field field, Event event, WriteBody& write_body) {
        switch (field) {
        // Id and target must be strings, so even null is refused; method, path and headers accept
        // null and then stay empty.
        case Id:
        case Target:
            return fail(must_be(field, "a string"));
        case Method:
        case Path:
            return event == Event::Null || fail(must_be(field, "a string"));
        case Body:
            // A scalar body is written as one JSON value and taken at once; null leaves the body
            // empty.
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

    bool begin_value(std::size_t most) {
        // Reset first so that a string which is ignored or refused drops its pieces.
        sink_ = Sink::Nowhere;
        if (inside(Kind::Skipped)) {
            return true;
        }
        if (inside(Kind::Body)) {
            body_.begin_string(most);
            sink_ = Sink::Body;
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
            return fail("`job` must be an object, an array or null");
        case Slot::Header:
            job_.headers->begin_text(most);
            sink_ = Sink::HeaderValue;
            return true;
        case Slot::Ignored:
            return true;
        case Slot::Field:
            break;
        }
        field_ = slot->field;
        switch (field_) {
        case Body:
            body_.begin_string(most);
            sink_ = Sink::Body;
            // Tells end_string to take the body, since no container close will do it for a string
            // body.
            body_string_ = true;
            return true;
        case Headers:
            return fail("`headers` must be an object");
        default:
            text_.clear();
            text_.reserve(most);
            sink_ = Sink::Field;
            return true;
        }
    }

    bool begin_key(std::size_t most) {
        // Keys occur only inside an object, so frames_ is not empty; in a Body or Skipped frame
        // this also holds for deeper objects, since nesting there pushes no frame.
        switch (frames_.back().kind) {
        case Kind::Body:
            body_.begin_key(most);
            sink_ = Sink::Body;
            return true;
        case Kind::Headers:
            job_.headers->begin_text(most);
            sink_ = Sink::HeaderName;
            return true;
        case Kind::Reply:
        case Kind::Job:
            // Only the key's first bytes are kept: enough to tell it from every name sought.
            text_.clear();
            sink_ = Sink::Name;
            return true;
        default:
            // Keys inside a skipped value are dropped.
            sink_ = Sink::Nowhere;
            return true;
        }
    }

    bool end_field() {
        switch (field_) {
        case Id:
            job_.id = std::move(text_);
            break;
        case Target:
            job_.target = std::move(text_);
            break;
        case Method:
            job_.method = std::move(text_);
            break;
        // Only id, target, method and path reach Sink::Field, so the default case is path.
        default:
            job_.path = std::move(text_);
        }
        // Puts the moved-from buffer into a known empty state before the next key or field reuses
        // it.
        text_ = {};
        return true;
    }

    bool key(std::string_view name);

    bool open(Event event) {
        // depth_ counts every open container, skipped and body ones included: 128 nested arrays
        // pass and the 129th is refused.
        if (++depth_ > max_json_depth) {
            return fail("JSON nested deeper than " + std::to_string(max_json_depth) + " levels");
        }
        const bool object = event == Event::Object;
        if (inside(Kind::Skipped) || inside(Kind::Body)) {
            if (inside(Kind::Body)) {
                object ? body_.start_object() : body_.start_array();
            }
            // Nesting inside a skipped or body value pushes no frame; close counts this back down.
            ++frames_.back().elements; // nesting inside the skipped or written value
            return true;
        }
        auto slot = take_slot();
        if (!slot) {
            return fail(slot.error());
        }
        switch (slot->next) {
        case Slot::Root:
            // A root object is a Reply read by its `job` key, a root array a PositionalReply.
            root_seen_ = true;
            frames_.push_back(Frame(object ? Kind::Reply : Kind::PositionalReply));
            return true;
        case Slot::Job:
            frames_.push_back(Frame(object ? Kind::Job : Kind::PositionalJob));
            return true;
        case Slot::Header:
            return fail("header values must be strings");
        case Slot::Ignored:
            frames_.push_back(Frame(Kind::Skipped));
            return true;
        case Slot::Field:
            break;
        }
        if (slot->field == Body) {
            // The body's text is seldom longer than the reply (only numbers written out in full, 1e15 as
            // 1000000000000000.0, make it grow): room for it now spares copies as it grows.
            body_.reserve(reply_size_);
            object ? body_.start_object() : body_.start_array();
            frames_.push_back(Frame(Kind::Body));
            return true;
        }
        // Headers must be an object; an array falls through to the error below.
        if (slot->field == Headers && object) {
            job_.headers.emplace();
            job_.headers->reserve(reply_size_);
            frames_.push_back(Frame(Kind::Headers));
            return true;
        }
        // Reached for id, target, method or path given a container, or for headers given an array.
        return fail(must_be(slot->field, slot->field == Headers ? "an object" : "a string"));
    }

    bool close(bool object) {
        // Mirrors open: the nesting counter falls first, and only at zero does the Skipped or Body
        // frame itself end.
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
                // The body's own container has closed, so its text becomes the job's body.
                job_.body = body_.take();
                body_ = {};
            }
            frames_.pop_back();
            return true;
        }
        const Kind kind = top.kind;
        const std::size_t elements = top.elements;
        frames_.pop_back();
        if (kind == Kind::Headers) {
            job_.headers->settle();
        }
        // Element counts are checked at close, so [] and a job array of fewer than six values fail
        // here.
        if (kind == Kind::PositionalReply && elements != 1) {
            return fail("a positional poll response needs exactly 1 element");
        }
        if (kind == Kind::PositionalJob && elements != job_fields.size()) {
            return fail("a positional job needs exactly 6 elements");
        }
        // Only the object form tracks seen_; in the array form every field has its fixed place.
        if (kind == Kind::Job && (!seen_[Id] || !seen_[Target])) {
            return fail("job needs `id` and `target`");
        }
        if (kind == Kind::Job || kind == Kind::PositionalJob) {
            // A job is stored only after it closed with all its checks passed.
            reply_.job = std::move(job_);
        }
        return true;
    }

    std::size_t reply_size_;
    std::vector<Frame> frames_;
    std::string error_;
    std::size_t depth_ = 0;
    bool root_seen_ = false;
    std::bitset<6> seen_;
    BridgeJobPayload job_;
    PollResponse reply_;
    CompactJsonWriter body_;
    // Set by the reply's first `job` key so that a second one is refused.
    bool job_key_seen_ = false;
    Sink sink_ = Sink::Nowhere;
    Field field_ = Id;         // the field a string value is read for
    bool body_string_ = false; // the body is the string being read
    std::string text_;         // a field's value or a key, as it arrives
};

// Longer than every name a key is matched against, so a key cut to this length never matches by mistake.
constexpr std::size_t kept_key_bytes = 8;

bool PollReplyReader::string_part(std::string_view piece) {
    switch (sink_) {
    case Sink::Nowhere:
        break;
    case Sink::Body:
        body_.string_part(piece);
        break;
    case Sink::Field:
        text_.append(piece);
        break;
    case Sink::HeaderName:
    case Sink::HeaderValue:
        job_.headers->append(piece);
        break;
    case Sink::Name:
        // Appends only the bytes still missing up to kept_key_bytes: with 5 kept and the piece
        // "abcdef", just "abc" is added. A key "headersXY" is kept as "headersX", which matches no
        // name.
        text_.append(piece.substr(0, kept_key_bytes - std::min(text_.size(), kept_key_bytes)));
        break;
    }
    return true;
}

bool PollReplyReader::end_string() {
    const Sink sink = std::exchange(sink_, Sink::Nowhere);
    switch (sink) {
    case Sink::Nowhere:
        return true;
    case Sink::Body:
        body_.end_string();
        // Only a body that is itself a string ends here; strings inside a body container leave
        // body_string_ false.
        if (std::exchange(body_string_, false)) {
            job_.body = body_.take();
            body_ = {};
        }
        return true;
    case Sink::Field:
        return end_field();
    case Sink::HeaderName:
        job_.headers->end_text();
        // After a header name, the next value is that header's value.
        frames_.back().next = Slot::Header;
        return true;
    case Sink::HeaderValue:
        job_.headers->end_text();
        return true;
    case Sink::Name:
        // text_ is moved out and left empty for the next key or field.
        return key(std::exchange(text_, {}));
    }
    return true;
}

bool PollReplyReader::key(std::string_view name) {
    Frame& top = frames_.back();
    if (top.kind == Kind::Reply) {
        // Other reply keys are ignored: the slot of their value stays Ignored.
        if (name == "job") {
            if (job_key_seen_) {
                return fail("duplicate field `job`");
            }
            job_key_seen_ = true;
            top.next = Slot::Job;
        }
        return true;
    }
    // The key is compared with every name; a match aims the slot at the value that follows, and a
    // name seen twice is an error.
    for (std::size_t i = 0; i < job_fields.size(); ++i) {
        if (name == job_fields[i]) {
            if (seen_[i]) {
                return fail("duplicate field `" + std::string(name) + "`");
            }
            seen_[i] = true;
            top.next = Slot::Field;
            top.field = static_cast<Field>(i);
        }
    }
    return true;
}

} // namespace

std::expected<PollResponse, std::string> read_poll_response(std::string_view body) {
    PollReplyReader reader(body.size());
    const auto walked = walk_json(body, reader);
    return reader.result(walked);
}

} // namespace orvane::bridge
