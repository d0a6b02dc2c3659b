// Big answers leave in pieces: joined, the pieces give back the text, whatever characters sit at the cuts; answers
// to one page take turns without mixing; an answer leaves memory once sent or once its page is gone.
#include "framework/detail/core/answer_pieces.hpp"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using orvane::framework::detail::AnswerHold;
using orvane::framework::detail::AnswerPieces;

constexpr std::size_t kPiece = 8;

struct Joined {
    QString text;
    std::size_t pieces = 0;
    bool ok = true;
    bool settled = false;
};

// Every piece until none is left, joined by call as the page joins them.
std::map<std::uint64_t, Joined> drain(AnswerPieces& pieces, std::vector<std::uint64_t>* order = nullptr) {
    std::map<std::uint64_t, Joined> joined;
    while (auto piece = pieces.next()) {
        auto& call = joined[piece->callback];
        EXPECT_FALSE(call.settled) << "a piece after the last one of call " << piece->callback;
        EXPECT_FALSE(piece->text.isEmpty());
        EXPECT_LE(piece->text.toUtf8().size(), static_cast<qsizetype>(kPiece));
        call.text += piece->text;
        call.pieces += 1;
        call.ok = piece->ok;
        call.settled = piece->last;
        if (order) {
            order->push_back(piece->callback);
        }
    }
    return joined;
}

TEST(AnswerPieces, CutsOnlyBetweenCharacters) {
    // Characters of one to four bytes placed across the cuts at every offset.
    const std::vector<std::string> texts = {
        "[1,2,3]",
        "[\"abcdefgh\"]",
        "\"1234567\xc3\xa9\xc3\xa9\xc3\xa9\"",
        "\"123456\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\"",
        "\"12345\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\"",
        "\"\xf0\x9f\x98\x80\xe2\x82\xac\xc3\xa9x\xf0\x9f\x98\x80\xe2\x82\xac\xc3\xa9x\xf0\x9f\x98\x80\"",
    };
    for (const auto& text : texts) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            const std::string shifted = "\"" + std::string(shift, 'x') + "\"," + text;
            AnswerPieces pieces(kPiece);
            pieces.add("doc", 7, true, shifted, {});
            const auto joined = drain(pieces);
            ASSERT_EQ(joined.size(), 1U) << shifted;
            EXPECT_EQ(joined.at(7).text, QString::fromUtf8(shifted)) << shifted;
            EXPECT_TRUE(joined.at(7).settled) << shifted;
            EXPECT_TRUE(pieces.empty());
        }
    }
}

TEST(AnswerPieces, AnswersToOnePageTakeTurnsByCall) {
    AnswerPieces pieces(kPiece);
    const std::string first(40, '1');
    const std::string second = "\"" + std::string(20, '2') + "\"";
    pieces.add("doc", 1, true, first, {});
    pieces.add("doc", 2, false, second, {});
    std::vector<std::uint64_t> order;
    const auto joined = drain(pieces, &order);
    EXPECT_EQ((std::vector<std::uint64_t>(order.begin(), order.begin() + 4)), (std::vector<std::uint64_t>{1, 2, 1, 2}));
    EXPECT_EQ(joined.at(1).text.toStdString(), first);
    EXPECT_EQ(joined.at(2).text.toStdString(), second);
    EXPECT_TRUE(joined.at(1).ok);
    EXPECT_FALSE(joined.at(2).ok);
    EXPECT_EQ(joined.at(1).pieces, 5U);
}

TEST(AnswerPieces, LetsGoOfAnAnswerOnceSentOrItsPageGone) {
    AnswerPieces pieces(kPiece);
    auto sent = std::make_shared<int>();
    auto of_gone_page = std::make_shared<int>();
    std::weak_ptr<int> sent_watch = sent;
    std::weak_ptr<int> gone_watch = of_gone_page;
    pieces.add("old", 1, true, std::string(20, 'a'), std::move(of_gone_page));
    pieces.add("new", 2, true, std::string(20, 'b'), std::move(sent));

    ASSERT_TRUE(pieces.next());
    pieces.keep_only("new");
    EXPECT_TRUE(gone_watch.expired());

    std::vector<std::uint64_t> order;
    while (auto piece = pieces.next()) {
        order.push_back(piece->callback);
        EXPECT_EQ(sent_watch.expired(), piece->last) << "held until the last piece leaves";
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 2, 2}));
}

} // namespace
