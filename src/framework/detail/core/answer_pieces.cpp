#include "framework/detail/core/answer_pieces.hpp"

#include "base/utf8.hpp"

#include <algorithm>

namespace orvane::framework::detail {

namespace {

// Where a piece that starts at `from` ends: never inside a character, so that each piece is text of its own.
std::size_t piece_end(const std::string& text, std::size_t from, std::size_t length) {
    if (text.size() - from <= length) {
        return text.size();
    }
    const std::size_t end = base::utf8_char_start(text, from + length, from);
    // Only a run of stray continuation bytes gets here; the decoder replaces them either way.
    return end > from ? end : from + length;
}

const std::string kNothing;

} // namespace

const std::string& AnswerPieces::Answer::part_text() const {
    switch (part) {
    case 0:
        return text.head;
    case 1:
        return text.body ? *text.body : kNothing;
    case 2:
        return text.tail;
    default:
        return kNothing;
    }
}

bool AnswerPieces::Answer::more() {
    while (part < 3 && sent == part_text().size()) {
        ++part;
        sent = 0;
    }
    return part < 3;
}

AnswerPieces::AnswerPieces(std::size_t piece_length) : piece_length_(std::max<std::size_t>(piece_length, 4)) {}

void AnswerPieces::add(std::string doc, std::uint64_t callback, bool ok, std::string text, AnswerHold hold) {
    waiting_.push_back(
        Answer{std::move(doc), callback, ok, false, PageText{std::move(text), nullptr, {}}, std::move(hold)});
}

void AnswerPieces::add_message(std::string doc, std::uint64_t channel, PageText text, AnswerHold hold) {
    waiting_.push_back(Answer{std::move(doc), channel, true, true, std::move(text), std::move(hold)});
}

bool AnswerPieces::holds_message(const std::string& doc, std::uint64_t channel) const {
    return std::ranges::any_of(waiting_,
                               [&](const Answer& a) { return a.message && a.callback == channel && a.doc == doc; });
}

// A text may send its next piece unless another text to the same target began first, or came first and has not
// begun: the page joins the pieces of one target as they come.
bool AnswerPieces::may_go(std::size_t index) const {
    const Answer& answer = waiting_[index];
    if (answer.started()) {
        return true;
    }
    for (std::size_t other = 0; other < waiting_.size(); ++other) {
        if (other != index && waiting_[other].same_target(answer) && (other < index || waiting_[other].started())) {
            return false;
        }
    }
    return true;
}

std::optional<AnswerPieces::Piece> AnswerPieces::next() {
    std::size_t index = 0;
    while (index < waiting_.size() && !may_go(index)) {
        ++index;
    }
    if (index == waiting_.size()) {
        return std::nullopt;
    }
    Answer& answer = waiting_[index];
    answer.more();
    const std::string& text = answer.part_text();
    const std::size_t end = piece_end(text, answer.sent, piece_length_);
    Piece piece{answer.doc, answer.callback,
                answer.ok,  answer.message,
                false,      QString::fromUtf8(text.data() + answer.sent, static_cast<qsizetype>(end - answer.sent)),
                {}};
    answer.sent = end;
    piece.last = !answer.more();
    if (piece.last) {
        piece.hold = std::move(answer.hold);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (waiting_.size() > 1) {
        auto turn_over = std::move(answer);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
        waiting_.push_back(std::move(turn_over));
    }
    return piece;
}

void AnswerPieces::keep_only(const std::string& doc) {
    std::erase_if(waiting_, [&](const Answer& answer) { return answer.doc != doc; });
}

} // namespace orvane::framework::detail
