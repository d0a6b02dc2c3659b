// Big answers and messages leave in pieces: joined, the pieces give back the text, whatever characters sit at the
// cuts; texts to one page take turns without mixing, and two messages to one channel leave one after the other; a
// text leaves memory once sent or once its page is gone. Which texts are written away from the event loop.
#include "framework/detail/core/answer_pieces.hpp"
#include "framework/detail/core/page_bridge.hpp"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvane::framework::Json;
using orvane::framework::detail::AnswerHold;
using orvane::framework::detail::AnswerPieces;
using orvane::framework::detail::json_longer_than;
using orvane::framework::detail::json_text;
using orvane::framework::detail::PageText;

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
        const bool last = piece->last;
        EXPECT_FALSE(sent_watch.expired()) << "held while a piece is being sent";
        piece.reset();
        EXPECT_EQ(sent_watch.expired(), last) << "held until the last piece has been sent";
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 2, 2}));
}

// A message's head and tail are its own, its body shared: cut like one text, with characters across the seams.
TEST(AnswerPieces, MessagesJoinTheirPartsAndKeepTheirOrderPerChannel) {
    AnswerPieces pieces(kPiece);
    const auto body =
        std::make_shared<const std::string>("\"\xf0\x9f\x98\x80" + std::string(9, 'b') + "\xe2\x82\xac\"");
    pieces.add_message("doc", 5, PageText{R"({"event":"e","id":1,"payload":)", body, "}"}, {});
    pieces.add_message("doc", 5, PageText{"[2]", nullptr, {}}, {});
    pieces.add_message("doc", 6, PageText{R"({"id":)", body, "}"}, {});
    pieces.add("doc", 5, true, std::string(20, '7'), {});
    EXPECT_TRUE(pieces.holds_message("doc", 5));
    EXPECT_FALSE(pieces.holds_message("other", 5));

    // By target: the answer to call 5 is not a message to channel 5.
    std::map<std::pair<bool, std::uint64_t>, std::vector<std::string>> texts;
    std::map<std::pair<bool, std::uint64_t>, std::string> partial;
    std::vector<std::pair<bool, std::uint64_t>> order;
    while (auto piece = pieces.next()) {
        const auto target = std::make_pair(piece->message, piece->callback);
        EXPECT_LE(piece->text.toUtf8().size(), static_cast<qsizetype>(kPiece));
        partial[target] += piece->text.toStdString();
        order.push_back(target);
        if (piece->last) {
            texts[target].push_back(std::exchange(partial[target], {}));
        }
    }
    EXPECT_EQ(texts[std::make_pair(true, std::uint64_t{5})],
              (std::vector<std::string>{R"({"event":"e","id":1,"payload":)" + *body + "}", "[2]"}));
    EXPECT_EQ(texts[std::make_pair(true, std::uint64_t{6})], (std::vector<std::string>{R"({"id":)" + *body + "}"}));
    EXPECT_EQ(texts[std::make_pair(false, std::uint64_t{5})], (std::vector<std::string>{std::string(20, '7')}));
    EXPECT_FALSE(pieces.holds_message("doc", 5));
    // The targets took turns from the first piece on.
    EXPECT_EQ((std::vector<std::pair<bool, std::uint64_t>>(order.begin(), order.begin() + 3)),
              (std::vector<std::pair<bool, std::uint64_t>>{{true, 5}, {true, 6}, {false, 5}}));
}

TEST(AnswerPieces, TellsTextsLongerThanALengthWithoutWritingThem) {
    Json many_numbers = Json::array();
    for (int i = 0; i < 100; ++i) {
        many_numbers.push_back(i);
    }
    const std::vector<Json> values = {
        Json(),
        Json(true),
        Json(12345),
        Json(-1.5e300),
        Json("short"),
        Json(std::string(100, 'x')),
        Json::array(),
        Json::object(),
        many_numbers,
        Json{{"key", std::string(90, 'v')}, {"k", Json::array({1, "a"})}},
        Json{{std::string(120, 'k'), 1}},
    };
    for (const auto& value : values) {
        const std::size_t written = json_text(value).size();
        // Never says "not longer" of a text that is; may say "longer" of one that is not, by at most a number's width
        // each.
        for (std::size_t length : {std::size_t{0}, written / 2, written - 1}) {
            EXPECT_TRUE(json_longer_than(value, length)) << value.dump() << " within " << length;
        }
        EXPECT_FALSE(json_longer_than(value, written * 12 + 24)) << value.dump();
    }
}

} // namespace
