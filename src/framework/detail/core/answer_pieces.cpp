#include "framework/detail/core/answer_pieces.hpp"

#include <algorithm>

namespace orvane::framework::detail {

namespace {

// Where a piece that starts at `from` ends: never inside a character, so that each piece is text of its own.
std::size_t piece_end(const std::string& text, std::size_t from, std::size_t length) {
    if (text.size() - from <= length) {
        return text.size();
    }
    std::size_t end = from + length;
    while (end > from && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    // Only a run of stray continuation bytes gets here; the decoder replaces them either way.
    return end > from ? end : from + length;
}

} // namespace

AnswerPieces::AnswerPieces(std::size_t piece_length) : piece_length_(std::max<std::size_t>(piece_length, 4)) {}

void AnswerPieces::add(std::string doc, std::uint64_t callback, bool ok, std::string text, AnswerHold hold) {
    waiting_.push_back(Answer{std::move(doc), callback, ok, std::move(text), std::move(hold)});
}

std::optional<AnswerPieces::Piece> AnswerPieces::next() {
    if (waiting_.empty()) {
        return std::nullopt;
    }
    Answer& answer = waiting_.front();
    const std::size_t end = piece_end(answer.text, answer.sent, piece_length_);
    Piece piece{answer.doc, answer.callback, answer.ok, end == answer.text.size(),
                QString::fromUtf8(answer.text.data() + answer.sent, static_cast<qsizetype>(end - answer.sent))};
    answer.sent = end;
    if (piece.last) {
        waiting_.pop_front();
    } else if (waiting_.size() > 1) {
        waiting_.push_back(std::move(answer));
        waiting_.pop_front();
    }
    return piece;
}

void AnswerPieces::keep_only(const std::string& doc) {
    std::erase_if(waiting_, [&](const Answer& answer) { return answer.doc != doc; });
}

} // namespace orvane::framework::detail
