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

// The big answers of one page on their way out. Each leaves in pieces, so that one answer never holds the event
// loop for long nor makes the web channel copy all of it at once; the answers waiting take turns, a piece each.
// The text stays in its compact UTF-8 form until a piece of it is sent.
class AnswerPieces {
public:
    static constexpr std::size_t kPieceLength = 1024 * 1024;

    struct Piece {
        std::string doc;
        std::uint64_t callback = 0;
        bool ok = true;
        // The answer's last piece, which settles the call.
        bool last = false;
        QString text;
    };

    explicit AnswerPieces(std::size_t piece_length = kPieceLength);

    void add(std::string doc, std::uint64_t callback, bool ok, std::string text, AnswerHold hold);
    // The next piece, from the answer whose turn it is; none once nothing waits.
    std::optional<Piece> next();
    // Drops every answer to a document other than `doc`: those pages are gone.
    void keep_only(const std::string& doc);
    bool empty() const { return waiting_.empty(); }

private:
    struct Answer {
        std::string doc;
        std::uint64_t callback;
        bool ok;
        std::string text;
        AnswerHold hold;
        std::size_t sent = 0;
    };

    std::size_t piece_length_;
    std::deque<Answer> waiting_;
};

} // namespace orvane::framework::detail
