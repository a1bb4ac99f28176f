#include "io/import/import_layout.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;

namespace {

ActionContext fixedContext()
{
    auto counter = std::make_shared<int>(0);
    return {QStringLiteral("2026-01-02T03:04:05.000Z"),
            [counter] { return QStringLiteral("id%1").arg(++*counter); }};
}

std::vector<NodePtr> cardsOf(const ImportResult& r, const QString& boardId)
{
    std::vector<NodePtr> out;
    for (const NodePtr& n : r.bundle.nodesByBoard.value(boardId))
        out.push_back(n);
    return out;
}

QString boardOpenedBy(const NodePtr& n)
{
    const auto* d = n->dataAs<BoardData>();
    return d ? d->boardId : QString();
}

ImportSection section(const QString& name, std::vector<ImportItem> items = {})
{
    return {name, std::move(items)};
}

} // namespace

TEST(ImportLayout, RootOnly)
{
    ImportDocument doc{section("Home", {ImportNote{"hi"}}), {}};
    const ImportResult r = layoutImportDocument(doc, {}, fixedContext());
    ASSERT_EQ(r.bundle.nodes.size(), 1u);
    const NodePtr top = r.bundle.nodes[0];
    EXPECT_EQ(top->type, NodeType::board);
    EXPECT_EQ(top->position, (Point{0, 0}));
    EXPECT_EQ(top->width, 220);
    EXPECT_EQ(top->height, 112);
    ASSERT_TRUE(r.rootBoardId);
    EXPECT_EQ(boardOpenedBy(top), *r.rootBoardId);
    const auto cards = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->position, (Point{0, 0}));
    EXPECT_EQ(r.boardCount, 1);
    EXPECT_EQ(r.cardCount, 1);
    const BoardPtr root = r.bundle.boards.value(*r.rootBoardId);
    EXPECT_EQ(root->name, "Home");
    EXPECT_FALSE(root->parentBoardId);
    EXPECT_EQ(root->color, "#a97cf6"); // the top-level card's board gets the first colour
    EXPECT_EQ(root->createdAt, "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(r.bundle.viewports.value(*r.rootBoardId), (Viewport{112, 72, 1}));
}

TEST(ImportLayout, SevenSectionsWrapAndRootItemsFollow)
{
    ImportDocument doc{section("Root", {ImportNote{"n"}}), {}};
    for (int i = 0; i < 7; ++i)
        doc.boards.push_back(section(QString::number(i), {ImportTodo{{{"a", true}, {"b", false}}}}));
    const ImportResult r = layoutImportDocument(doc, {}, fixedContext());
    const auto cards = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(cards.size(), 8u);
    std::vector<QString> colors;
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(cards[size_t(k)]->type, NodeType::board);
        EXPECT_EQ(cards[size_t(k)]->position, (Point{double(k % 6) * 244, double(k / 6) * 136})) << k;
        const BoardPtr b = r.bundle.boards.value(boardOpenedBy(cards[size_t(k)]));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->name, QString::number(k));
        EXPECT_EQ(b->parentBoardId, r.rootBoardId);
        colors.push_back(b->color.value_or(""));
        const auto inner = cardsOf(r, b->id);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0]->dataAs<TodoData>()->items.size(), 2u);
    }
    // Seven board colours in order, then the least used again from the start.
    EXPECT_EQ(colors, (std::vector<QString>{"#a97cf6", "#9bd66d", "#f6d55c", "#2f56b5", "#f28b82", "#5fc4b3",
                                            "#5b6577"}));
    EXPECT_EQ(cards[7]->position, (Point{0, 288}));
    EXPECT_EQ(r.boardCount, 8);
    EXPECT_EQ(r.cardCount, 8 + 7);
}

TEST(ImportLayout, ColumnsTitlesAndEstimates)
{
    const QString hundred(100, QLatin1Char('x'));
    ImportDocument doc{
        section("R", {ImportTitle{"Top", 2}, ImportNote{hundred}, ImportNote{"a\n\nb"}, ImportNote{"c"},
                      ImportNote{"d"}, ImportNote{"e"}, ImportLink{"https://x.example", "X", std::nullopt},
                      ImportTitle{"Two\nlines", 3}, ImportNote{"after"}}),
        {}};
    const ImportResult r = layoutImportDocument(doc, {}, fixedContext());
    const auto c = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(c.size(), 9u);
    // The first title sits at the start with no extra gap; 24 + 22 × 1.3 + 24 below it.
    EXPECT_EQ(c[0]->type, NodeType::title);
    EXPECT_EQ(c[0]->position, (Point{0, 0}));
    EXPECT_EQ(c[0]->width, 1192);
    const auto* title = c[0]->dataAs<TitleData>();
    EXPECT_EQ(title->fontSize, 22);
    EXPECT_EQ(title->align, "left");
    EXPECT_EQ(title->html, "<p>Top</p>");
    const double row = 24 + 22 * 1.3 + 24;
    // A 100-character line is 91 high; "a", "", "b" is three lines, 91 too; the rest 49.
    EXPECT_EQ(c[1]->position, (Point{0, row}));
    EXPECT_EQ(c[2]->position, (Point{304, row}));
    EXPECT_EQ(c[3]->position, (Point{608, row}));
    EXPECT_EQ(c[4]->position, (Point{912, row}));
    EXPECT_EQ(c[5]->position, (Point{608, row + 49 + 24})); // shortest column, leftmost on a tie
    EXPECT_EQ(c[6]->type, NodeType::url);
    EXPECT_EQ(c[6]->position, (Point{912, row + 49 + 24}));
    EXPECT_EQ(c[6]->dataAs<UrlData>()->url, "https://x.example");
    EXPECT_FALSE(c[6]->dataAs<UrlData>()->preview);
    EXPECT_FALSE(c[6]->height);
    // A later title sits 16 below the lowest column and resets all four.
    const double lowest = row + 49 + 24 + 260 + 24;
    EXPECT_EQ(c[7]->position, (Point{0, lowest + 16}));
    EXPECT_EQ(c[7]->dataAs<TitleData>()->fontSize, 18);
    EXPECT_EQ(c[8]->position, (Point{0, lowest + 16 + 24 + 18 * 1.3 * 2 + 24}));
}

TEST(ImportLayout, FiveNotesWrapToTheFirstColumn)
{
    ImportDocument doc{
        section("R", {ImportNote{"1"}, ImportNote{"2"}, ImportNote{"3"}, ImportNote{"4"}, ImportNote{"5"}}),
        {}};
    const auto c = cardsOf(layoutImportDocument(doc, {}, fixedContext()), "id1");
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[4]->position, (Point{0, 49 + 24}));
    EXPECT_EQ(c[4]->dataAs<TextData>()->html, "<p>5</p>");
}

TEST(ImportLayout, Images)
{
    ImportDocument doc{section("R", {ImportImage{"ok"}, ImportImage{"gone"}, ImportImage{"zero"},
                                     ImportImage{"ok"}, ImportImage{"tall"}}),
                       {section("B", {ImportImage{"ok"}})}};
    EXPECT_EQ(imageUrls(doc), QStringList({"ok", "gone", "zero", "tall"}));
    LoadedImages images;
    images.insert("ok", LoadedImage{"asset-ok", 800, 500});
    images.insert("gone", std::nullopt);
    images.insert("zero", LoadedImage{"asset-zero", 0, 40});
    images.insert("tall", LoadedImage{"asset-tall", 1, 1000000});
    const ImportResult r = layoutImportDocument(doc, images, fixedContext());
    EXPECT_EQ(r.failedImages, 1);
    const auto c = cardsOf(r, *r.rootBoardId);
    ASSERT_EQ(c.size(), 5u); // the board card and four images
    std::vector<double> heights;
    for (size_t i = 1; i < c.size(); ++i) {
        EXPECT_EQ(c[i]->type, NodeType::image);
        heights.push_back(c[i]->height.value_or(-1));
    }
    // A picture 1 px wide and a million tall would make a card 280,000,000 px tall: imported cards
    // stay within 10,000,000 px, so it is cut there rather than placed beyond any reachable view.
    EXPECT_EQ(heights, (std::vector<double>{175, 175, 175, 10000000}));
    const auto* data = c[1]->dataAs<ImageData>();
    EXPECT_EQ(data->assetId, "asset-ok");
    EXPECT_EQ(data->naturalWidth, 800);
    EXPECT_EQ(data->naturalHeight, 500);
    EXPECT_EQ(c[2]->dataAs<ImageData>()->assetId, "asset-zero");
    EXPECT_EQ(c[1]->position.y, 112 + 40);
}

TEST(ImportLayout, LoadsSixAtATimeWithProgress)
{
    ImportDocument doc{section("R"), {}};
    for (int i = 0; i < 14; ++i)
        doc.root.items.push_back(ImportImage{QString::number(i % 10)});
    int running = 0, most = 0;
    std::vector<std::pair<QString, std::function<void(LoadOutcome)>>> pending;
    QStringList progress;
    std::optional<ImportResult> result;
    test::LogCapture log;
    importDocument(
        doc,
        [&](const QString& url, std::function<void(LoadOutcome)> done) {
            most = std::max(most, ++running);
            if (url == "7") { // answers at once, with an error
                --running;
                done(std::unexpected(QStringLiteral("boom")));
                return;
            }
            pending.emplace_back(url, std::move(done));
        },
        [&](int done, int total) { progress << QStringLiteral("%1/%2").arg(done).arg(total); }, fixedContext,
        [&](ImportResult r) { result = std::move(r); });
    while (!pending.empty()) {
        auto [url, done] = std::move(pending.front());
        pending.erase(pending.begin());
        --running;
        if (url == "3")
            done(std::optional<LoadedImage>());
        else
            done(LoadedImage{"a" + url, 10, 10});
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(most, 6);
    EXPECT_EQ(progress.first(), "0/10");
    EXPECT_EQ(progress.last(), "10/10");
    EXPECT_EQ(progress.size(), 11);
    EXPECT_EQ(result->failedImages, 2);
    EXPECT_EQ(cardsOf(*result, *result->rootBoardId).size(), 14u - 2 - 1); // "3" twice, "7" once
    EXPECT_TRUE(log.contains("[pinora] could not import image 7: boom"));
}

TEST(ImportLayout, TwoImportsAreIndependent)
{
    ImportDocument doc{section("R"), {section("A"), section("B")}};
    const ImportResult a = layoutImportDocument(doc, {}, liveContext());
    const ImportResult b = layoutImportDocument(doc, {}, liveContext());
    for (const QString& id : a.bundle.boards.keys())
        EXPECT_FALSE(b.bundle.boards.contains(id));
    EXPECT_NE(a.bundle.nodes[0]->id, b.bundle.nodes[0]->id);
}
