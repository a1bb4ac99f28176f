#include "document/document_json.h"

#include "../../bench/support/document_generator.h"
#include "document_fixture.h"
#include "support/json.h"
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace pinora;
using namespace pinora::test;

namespace {

State read(const QByteArray& documentText, ReadReport& report)
{
    auto doc = json::parse(documentText);
    EXPECT_TRUE(doc);
    const State initial = initialState(FixedContext()());
    return readSavedState((*doc)["state"], initial, report);
}

} // namespace

TEST(DocumentJson, EveryKindOfCardSurvivesSaveAndLoad)
{
    // The generated board has every kind of card with most of their fields; saving what was
    // loaded must give the same text, byte for byte.
    const State generated = bench::generateDocument(20, 400, 100).state;
    const QByteArray first = boardDocumentJson(generated);
    // The text is kept in memory while it is the latest: it holds no spare room.
    EXPECT_LE(first.capacity() - first.size(), 16) << first.capacity() << " for " << first.size();
    ReadReport report;
    const State loaded = read(first, report);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join("; ").toStdString();
    EXPECT_EQ(boardDocumentJson(loaded), first);
    EXPECT_EQ(loaded.boards.size(), 20u);
}

TEST(DocumentJson, NumbersTakeTheirShortestFormAndTextIsEscaped)
{
    std::vector<double> values{0,
                               -0.0,
                               1,
                               -1,
                               0.1,
                               -0.5,
                               123.4,
                               -123.4,
                               0.30000000000000004,
                               1e21,
                               1e-7,
                               2.5e-300,
                               1.7976931348623157e308,
                               9007199254740993.0,
                               4503599627370496.5,
                               1234567.8,
                               -9007199254740992.0,
                               0.15,
                               1.05};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(any(rng));
        values.push_back(std::floor(any(rng) * 10) / 10); // a stroke point
    }
    auto board = std::make_shared<Board>();
    board->id = "b";
    board->name = QString::fromUtf8("quote \" backslash \\ tab \t nl \n bell \x07 é ✓ 🙂 ") +
                  QChar(0xd800) + "end";
    State s;
    s.boards = s.boards.set("b", board);
    s.rootBoardId = s.currentBoardId = "b";
    for (size_t i = 0; i < values.size(); ++i)
        s.viewportByBoard = s.viewportByBoard.set(QString::number(i), Viewport{values[i], 0, 1});

    const QByteArray text = boardDocumentJson(s);
    auto doc = json::parse(text);
    ASSERT_TRUE(doc);
    const auto& viewports = (*doc)["state"]["viewportByBoard"];
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& x = viewports[QByteArray::number(qulonglong(i)).constData()]["x"];
        EXPECT_EQ(json::toCompact(x).toStdString(), formatNumber(values[i])) << values[i];
        EXPECT_EQ(x.GetDouble(), values[i] == 0 ? 0.0 : values[i]);
    }
    QString expectedName = board->name;
    expectedName.replace(QChar(0xd800), QChar(0xfffd));
    EXPECT_EQ(json::str((*doc)["state"]["boards"]["b"]["name"]), expectedName);
    EXPECT_TRUE(text.contains(R"(quote \" backslash \\ tab \t nl \n bell \u0007)"));

    // Not a number has no JSON form.
    s.viewportByBoard = ViewportMap().set("b", Viewport{std::numeric_limits<double>::quiet_NaN(), 0, 1});
    EXPECT_TRUE(boardDocumentJson(s).contains(R"("b":{"x":null,"y":0,"zoom":1})"));
}

TEST(DocumentJson, UnknownCardsStayInPlaceAroundChanges)
{
    const QByteArray stored =
        R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"}},)"
        R"("nodesByBoard":{"h":[{"id":"x0","type":"sticker"},{"id":"a","type":"shape","position":{"x":0,"y":0},)"
        R"("createdAt":"t","updatedAt":"t","data":{}},{"id":"x1","type":"sticker"},{"id":"b","type":"shape",)"
        R"("position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t","data":{}},{"id":"x2","type":"sticker"}]},)"
        R"("rootBoardId":"h","currentBoardId":"h","recentBoardIds":["h"]},"version":6})";
    ReadReport report;
    const State loaded = read(stored, report);
    EXPECT_TRUE(report.problems.isEmpty());
    EXPECT_EQ(loaded.nodesByBoard.value("h").size(), 2u);

    // The card an unknown card followed is deleted: it goes to the end rather than being lost.
    const State changed = deleteNodes(loaded, "h", {"a"});
    auto doc = json::parse(boardDocumentJson(changed));
    QStringList order;
    for (const auto& card : (*doc)["state"]["nodesByBoard"]["h"].GetArray())
        order << json::str(card["id"]);
    EXPECT_EQ(order, (QStringList{"x0", "b", "x2", "x1"}));
}

TEST(DocumentJson, LinkPreviewsKeepNotFetchedApartFromNone)
{
    // Absent: a fetch is due; null: fetched, the page has none (never fetched again).
    const auto card = [](const char* id, const char* preview) {
        return QByteArray(R"({"id":")") + id +
               R"(","type":"url","position":{"x":0,"y":0},"createdAt":"t","updatedAt":"t","data":{"url":"https://e.com/")" +
               preview + "}}";
    };
    const QByteArray stored =
        R"({"state":{"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"t","updatedAt":"t"}},)"
        R"("nodesByBoard":{"h":[)" +
        card("due", "") + "," + card("none", R"(,"preview":null)") + "," +
        card("shown",
             R"(,"preview":{"title":"T","description":null,"siteName":null,"kind":"page",)"
             R"("imageAssetId":null,"imageWidth":0,"imageHeight":0,"faviconAssetId":null,"fetchedAt":"t"})") +
        R"(]},"rootBoardId":"h","currentBoardId":"h","recentBoardIds":["h"]},"version":6})";
    ReadReport report;
    const State loaded = read(stored, report);
    const NodeList& cards = loaded.nodesByBoard.value("h");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_FALSE(cards[0]->dataAs<UrlData>()->preview.has_value());
    ASSERT_TRUE(cards[1]->dataAs<UrlData>()->preview.has_value());
    EXPECT_EQ(cards[1]->dataAs<UrlData>()->shownPreview(), nullptr);
    ASSERT_NE(cards[2]->dataAs<UrlData>()->shownPreview(), nullptr);
    EXPECT_EQ(cards[2]->dataAs<UrlData>()->shownPreview()->title, "T");

    const QByteArray written = boardDocumentJson(loaded);
    EXPECT_TRUE(written.contains(R"("data":{"url":"https://e.com/"}})")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("data":{"url":"https://e.com/","preview":null}})"))
        << written.toStdString();
    EXPECT_TRUE(written.contains(R"("preview":{"title":"T")")) << written.toStdString();
}

TEST(DocumentJson, ManyDifferentShortTextsReadBackAsWritten)
{
    // Short texts are shared while a state is read: thousands of different times and colours,
    // many of them meeting in the same place of the reader's cache, must each come back as written.
    const State generated = bench::generateDocument(300, 3000, 100).state;
    State s = generated;
    int k = 0;
    generated.boards.forEach([&](const QString& id, const BoardPtr& board) {
        auto b = std::make_shared<Board>(*board);
        b->color = QStringLiteral("#%1").arg(++k * 7919 % 0xffffff, 6, 16, QLatin1Char('0'));
        s.boards = s.boards.set(id, b);
    });
    generated.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
        std::vector<NodePtr> cards;
        for (const NodePtr& n : list) {
            auto card = std::make_shared<Node>(*n);
            ++k;
            card->createdAt = QStringLiteral("2024-03-05T09:%1:%2.%3Z")
                                  .arg(k / 60000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(k / 1000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(k % 1000, 3, 10, QLatin1Char('0'));
            card->updatedAt = k % 3 ? card->createdAt : card->createdAt.left(20) + QStringLiteral("é");
            cards.push_back(card);
        }
        s.nodesByBoard = s.nodesByBoard.set(id, NodeList::fromVector(std::move(cards)));
    });
    const QByteArray saved = boardDocumentJson(s);
    ReadReport report;
    const State loaded = read(saved, report);
    EXPECT_TRUE(report.problems.isEmpty());
    EXPECT_EQ(boardDocumentJson(loaded), saved);
}

TEST(DocumentJson, TextsOfAnyLengthWithASpecialCharacterAnywhereReadBackAsWritten)
{
    // Plain text is written in blocks; a quote, a control character or text beyond ASCII in any
    // place of a text of any length must still come out escaped and encoded in its place.
    const QString specials[] = {"\"",
                                "\\",
                                "\n",
                                QString(QChar(0x07)),
                                QString(QChar(0xe9)),
                                QString(QChar(0x2713)),
                                QString::fromUtf8("🙂"),
                                QString(QChar(0xd800))};
    for (int length = 0; length <= 40; ++length) {
        for (int at = -1; at < length; ++at) {
            for (const QString& special : specials) {
                QString name;
                for (int i = 0; i < length; ++i)
                    name += i == at ? special : QString(QChar(u'a' + i % 26));
                auto board = std::make_shared<Board>();
                board->id = "b";
                board->name = name;
                State s;
                s.boards = s.boards.set("b", board);
                s.rootBoardId = s.currentBoardId = "b";
                auto doc = json::parse(boardDocumentJson(s));
                ASSERT_TRUE(doc) << length << " " << at;
                QString expected = name;
                expected.replace(QChar(0xd800), QChar(0xfffd));
                ASSERT_EQ(json::str((*doc)["state"]["boards"]["b"]["name"]), expected) << length << " " << at;
                if (at < 0)
                    break;
            }
        }
    }
}
