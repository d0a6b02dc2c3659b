#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace orvane::framework::detail {

// Travels with a written answer until its last piece has left for the page, or the page has gone: whoever wrote
// the text learns through its release that the text's memory is free again.
using AnswerHold = std::shared_ptr<void>;

// A text for a page in three parts, sent as one: the body may be shared by the texts to several pages (an event's
// payload written once for all its listeners), the head and tail are each text's own.
struct PageText {
    std::string head;
    std::shared_ptr<const std::string> body;
    std::string tail;

    std::size_t size() const { return head.size() + (body ? body->size() : 0) + tail.size(); }
    std::string joined() const { return head + (body ? *body : std::string()) + tail; }
};

// The big answers and channel messages of one page on their way out. Each leaves in pieces, so that one text never
// holds the event loop for long nor makes the web channel copy all of it at once; the texts waiting take turns, a
// piece each, except that texts to the same call or channel leave one after the other, whole. The text stays in its
// compact UTF-8 form until a piece of it is sent.
class AnswerPieces {
public:
    static constexpr std::size_t kPieceLength = 1024 * 1024;

    struct Piece {
        std::string doc;
        // The call the answer settles, or the channel a message is for.
        std::uint64_t callback = 0;
        bool ok = true;
        // A message to a channel rather than the answer to a call.
        bool message = false;
        // The text's last piece, which settles the call or carries the message.
        bool last = false;
        QString text;
        // With the last piece: let go once the piece has been sent, so that whoever waits for it hears after the page.
        AnswerHold hold;
    };

    explicit AnswerPieces(std::size_t piece_length = kPieceLength);

    void add(std::string doc, std::uint64_t callback, bool ok, std::string text, AnswerHold hold);
    void add_message(std::string doc, std::uint64_t channel, PageText text, AnswerHold hold);
    // The next piece, from the text whose turn it is; none once nothing waits.
    std::optional<Piece> next();
    // Drops every text to a document other than `doc`: those pages are gone.
    void keep_only(const std::string& doc);
    bool empty() const { return waiting_.empty(); }
    // Whether a message to this channel is still on its way: the next one to it must wait behind.
    bool holds_message(const std::string& doc, std::uint64_t channel) const;

private:
    struct Answer {
        std::string doc;
        std::uint64_t callback;
        bool ok;
        bool message;
        PageText text;
        AnswerHold hold;
        // Where the next piece starts: in the head (0), the body (1) or the tail (2), and at which byte of it.
        int part = 0;
        std::size_t sent = 0;

        const std::string& part_text() const;
        // Steps over parts sent whole or empty; false once nothing is left.
        bool more();
        bool started() const { return part > 0 || sent > 0; }
        bool same_target(const Answer& other) const {
            return message == other.message && callback == other.callback && doc == other.doc;
        }
    };

    bool may_go(std::size_t index) const;

    std::size_t piece_length_;
    std::deque<Answer> waiting_;
};

} // namespace orvane::framework::detail
