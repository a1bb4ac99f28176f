/*
 * Tests document search over fixture trees: ranking, the empty-query list of recent boards, the
 * cap on results, broken trees, the lines shown for a hit, the card-text cache, and where opening
 * a hit leads. Boards are listed before cards, each group ordered by score and then by latest
 * update, with at most fifty hits in all. Column boards and their cards are found only while a
 * column card on another board points at them, and such hits open on that owning board. The cache
 * is passed into each searchDocument call and keeps card texts between passes.
 */
#include "search/search_fixture.h"

#include "document/board_store.h"
#include "search/search_hit_lines.h"
#include "search/search_results.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

// Home > Projects, with the column "Sprint" on Projects, a column whose card is gone, and cards.
struct Tree : SearchDoc {
    // Lost road is a column board with no column card pointing at it, so neither it nor its note
    // can be found; blank holds only spaces.
    Tree()
    {
        board("projects", "Projects", "home", false, kEarly, "#a97cf6");
        boardCard("home", "toProjects", "projects");
        board("sprint", "Sprint road", "projects", true);
        column("projects", "sprintCard", "sprint");
        board("lost", "Lost road", "projects", true);
        note("projects", "onProjects", "<p>Road map for the year</p>", "2024-02-01T00:00:00.000Z");
        note("sprint", "inColumn", "<p>Map of the road</p>", "2024-03-01T00:00:00.000Z");
        note("lost", "inLostColumn", "<p>road forgotten</p>");
        note("home", "blank", "<p>  </p>");
    }
};

// Writes each hit as board:id or card:id so that whole result lists compare as one string list.
QStringList ids(const std::vector<SearchHit>& hits)
{
    QStringList out;
    for (const SearchHit& h : hits)
        out << (h.kind == SearchHit::Kind::board ? "board:" + h.boardId : "card:" + h.nodeId);
    return out;
}

std::vector<SearchHit> run(const State& s, const QString& query)
{
    // A fresh cache for each run, so nothing carries over between searches.
    SearchCache cache;
    return searchDocument(s, SearchQuery(query), cache);
}

} // namespace

TEST(SearchResults, BoardsThenCardsEachBestThenLatest)
{
    Tree t;
    // older2 matches road map as well as onProjects does but is older, so it sorts after it.
    t.note("home", "older2", "<p>road map, older</p>", "2023-01-01T00:00:00.000Z");
    struct Case {
        QString query;
        QStringList hits;
    } cases[] = {
        // Both notes start with the two words: the later first. "Map of the road" has both words.
        {"  ROAD   map ", {"card:onProjects", "card:older2", "card:inColumn"}},
        // The column board is found (not the one without its card, nor that one's cards).
        {"road", {"board:sprint", "card:onProjects", "card:older2", "card:inColumn"}},
        {"proj", {"board:projects"}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(run(t.s, c.query)), c.hits) << c.query.toStdString();

    // The column board hit opens Projects and names the column card; the note inside the column
    // keeps sprint as its board but also opens on Projects.
    const auto hits = run(t.s, "road");
    EXPECT_EQ(hits[0].openBoardId, "projects");
    EXPECT_EQ(hits[0].nodeId, "sprintCard");
    EXPECT_EQ(hits[0].score, 1);
    EXPECT_EQ(hits[3].boardId, "sprint");
    EXPECT_EQ(hits[3].openBoardId, "projects");
    EXPECT_EQ(hits[3].text, "Map of the road");
    EXPECT_EQ(hits[3].score, 1);
}

TEST(SearchResults, EmptyQueryListsRecentBoards)
{
    Tree t;
    // The recent list holds an unknown id, the column board sprint and a repeat of projects; only
    // the first occurrence of each other existing board remains, in order.
    t.s.recentBoardIds = {"projects", "gone", "sprint", "home", "projects"};
    for (const QString& query : {QString(), QStringLiteral("   ")}) {
        const auto hits = run(t.s, query);
        EXPECT_EQ(ids(hits), QStringList({"board:projects", "board:home"}));
        EXPECT_EQ(hits[0].openBoardId, "projects");
        // Board hits from the recent list carry no node id.
        EXPECT_TRUE(hits[0].nodeId.isEmpty());
    }
}

TEST(SearchResults, AtMostFiftyAndBoardsFirst)
{
    struct Case {
        int boards;
        int cards;
        int boardHits;
    } cases[] = {{60, 5, 50}, {45, 20, 45}, {0, 80, 0}};
    for (const Case& c : cases) {
        SearchDoc d;
        for (int i = 0; i < c.boards; ++i)
            d.board(QString("b%1").arg(i), QString("Match %1").arg(i), "home", false,
                    QString("2024-01-01T00:00:%1.000Z").arg(i, 2, 10, QChar('0')));
        for (int i = 0; i < c.cards; ++i)
            d.note("home", QString("n%1").arg(i), "<p>match</p>");
        const auto hits = run(d.s, "match");
        // Fifty hits, or every match when there are fewer than fifty.
        ASSERT_EQ(hits.size(), std::min<size_t>(50, size_t(c.boards + c.cards)));
        const auto boards = std::count_if(
            hits.begin(), hits.end(), [](const SearchHit& h) { return h.kind == SearchHit::Kind::board; });
        EXPECT_EQ(boards, c.boardHits);
        if (c.boards) {
            EXPECT_EQ(hits.front().boardId, QString("b%1").arg(c.boards - 1)) << "the latest board first";
        }
    }
}

TEST(SearchResults, BrokenTreesNeitherHangNorCrash)
{
    SearchDoc d;
    // Two boards that are each other's parent, a column whose parent does not exist, a card list
    // of a board that does not exist, and texts with lone surrogates.
    d.board("a", "Loop a", "b");
    d.board("b", "Loop b", "a");
    d.note("a", "na", QString("<p>loop ") + QChar(char16_t(0xdc00)) + "</p>");
    d.board("col", "Loop column", "missing", true);
    d.note("col", "nc", "<p>loop</p>");
    d.note("nowhere", "nn", "<p>loop</p>");
    // The column board col has no column card pointing at it, so col and its note are not found,
    // and nor is the note filed under the missing board; sorting makes the check independent of
    // hit order.
    const auto hits = run(d.s, "loop");
    QStringList found = ids(hits);
    found.sort();
    EXPECT_EQ(found, QStringList({"board:a", "board:b", "card:na"}));
    // Building the path line must end despite the loop of parents, and it must name a Loop board.
    for (const SearchHit& h : hits)
        EXPECT_TRUE(searchPathLine(d.s, h).contains("Loop")) << h.boardId.toStdString();
}

TEST(SearchHitLines, PathsCountsAndKinds)
{
    Tree t;
    // A board card inside the column board, pointing back to Projects, so the column holds a board
    // card besides its note.
    t.boardCard("sprint", "nested", "projects");
    TodoData todo;
    todo.items.push_back(TodoItem{"i", "Road test", false, nullptr});
    t.card("projects", "todo", NodeType::todo, todo);
    // Returns the hit whose node id is id, or a board hit without a node id for that board; a
    // missing hit fails the test and yields a default SearchHit.
    auto find = [&](const QString& query, const QString& id) {
        for (const SearchHit& h : run(t.s, query))
            if (h.nodeId == id || (h.nodeId.isEmpty() && h.boardId == id))
                return h;
        ADD_FAILURE() << "no hit " << id.toStdString();
        return SearchHit();
    };
    struct Case {
        SearchHit hit;
        QString path;
        QString kind;
        QString detail;
    } cases[] = {
        {find("road map", "onProjects"), "Home / Projects", "Note", "Note"},
        {find("map of", "inColumn"), "Home / Projects", "Note", "Note"}, // the column is not named
        {find("road test", "todo"), "Home / Projects", "To-do", "To-do"},
        {find("sprint", "sprintCard"), "Home / Projects", "Column", "Column"},
        // Projects: the column counts its board card and its note; then its own note and to-do.
        {find("projects", "projects"), "Home", "Board", "1 board, 3 cards"},
        {recentBoardHits([&] {
             // A copy of the tree whose only recent board is Home; as the root, Home gets an empty
             // path, and its counts are the toProjects board card and the blank note.
             State s = t.s;
             s.recentBoardIds = {"home"};
             return s;
         }())[0],
         "", "Board", "1 board, 1 card"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchPathLine(t.s, c.hit), c.path) << c.hit.text.toStdString();
        EXPECT_EQ(searchKindName(c.hit), c.kind) << c.hit.text.toStdString();
        EXPECT_EQ(searchDetailLine(t.s, c.hit), c.detail) << c.hit.text.toStdString();
    }

    // Board cards and other cards are counted apart, each in the singular or the plural, and a
    // zero count is left out; with both counts zero the line is just the board name. Two board
    // cards for the same board count twice.
    SearchDoc counts;
    counts.board("e", "Empty", "home");
    counts.board("two", "Two", "home");
    counts.boardCard("two", "x", "e");
    counts.boardCard("two", "y", "e");
    counts.note("two", "z", "<p>z</p>");
    counts.board("one", "One", "home");
    counts.note("one", "w", "<p>w</p>");
    EXPECT_EQ(boardCountsLine(counts.s, "e"), "Empty");
    EXPECT_EQ(boardCountsLine(counts.s, "two"), "2 boards, 1 card");
    EXPECT_EQ(boardCountsLine(counts.s, "one"), "1 card");
}

TEST(SearchCache, ReadsOnlyNewRecords)
{
    Tree t;
    SearchCache cache;
    // Returns the address of the cached text's characters, so a test can tell whether the cache
    // kept the same string or read it again.
    auto textOf = [&](const QString& boardId, const QString& id) -> const QChar* {
        for (const CardText& c : cache.cardsOf(boardId, t.s.nodesByBoard.value(boardId)))
            if (c.node->id == id)
                return c.text.constData();
        return nullptr;
    };
    searchDocument(t.s, SearchQuery("road"), cache);
    const QChar* kept = textOf("projects", "onProjects");
    ASSERT_TRUE(kept);

    // A new note on Projects replaces its card list: the old note keeps its text, the new one
    // is read and found.
    t.note("projects", "fresh", "<p>Road again</p>", "2025-01-01T00:00:00.000Z");
    const auto hits = searchDocument(t.s, SearchQuery("road"), cache);
    EXPECT_EQ(ids(hits).value(1), "card:fresh");
    // Same characters as before: the old note was not read again.
    EXPECT_EQ(textOf("projects", "onProjects"), kept);

    // A board gone from the document leaves the cache with its cards at the next pass.
    const size_t before = cache.cardCount();
    t.s.nodesByBoard = t.s.nodesByBoard.erase("sprint");
    searchDocument(t.s, SearchQuery("road"), cache);
    // sprint held one note, inColumn, so the cache loses exactly one card.
    EXPECT_EQ(cache.cardCount(), before - 1);
}

TEST(SearchResults, OpeningAHitGoesWhereItLives)
{
    Tree t;
    // Runs the query and takes the hit at index; at throws if there are fewer hits.
    auto hit = [&](const QString& query, size_t index) { return run(t.s, query).at(index); };
    // A board hit opens that board and reveals nothing; a column board hit opens its owner and
    // reveals the column card; a card hit reveals the card on the board it lives on, even a column
    // board, while Projects becomes current.
    struct Case {
        SearchHit hit;
        QString current;
        std::optional<Reveal> reveal;
    } cases[] = {
        {hit("proj", 0), "projects", std::nullopt},
        {hit("sprint", 0), "projects", Reveal{"projects", "sprintCard"}},
        {hit("map of", 0), "projects", Reveal{"sprint", "inColumn"}},
        {hit("road map", 0), "projects", Reveal{"projects", "onProjects"}},
    };
    for (const Case& c : cases) {
        // A fresh store for each case, built from the tree, so one opening cannot affect the next.
        BoardStore store(t.s);
        openSearchHit(store, c.hit);
        EXPECT_EQ(store.state().currentBoardId, c.current) << c.hit.text.toStdString();
        EXPECT_EQ(store.state().reveal, c.reveal) << c.hit.text.toStdString();
    }
}
