#include "document_fixture.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

struct BoardActions : ::testing::Test, StoreFixture {
    const State& s() const { return store.state(); }
};

// A document whose boards are wired by hand, for broken parent links.
State withBoards(std::initializer_list<std::pair<const char*, const char*>> boardsAndParents,
                 const char* columnId = nullptr)
{
    State s;
    for (const auto& [id, parent] : boardsAndParents) {
        auto b = std::make_shared<Board>();
        b->id = QString::fromLatin1(id);
        b->name = b->id.toUpper();
        if (parent)
            b->parentBoardId = QString::fromLatin1(parent);
        if (columnId && b->id == QLatin1String(columnId))
            b->layout = QStringLiteral("column");
        s.boards = s.boards.set(b->id, b);
    }
    return s;
}

QStringList names(const std::vector<BoardPtr>& chain)
{
    QStringList out;
    for (const BoardPtr& b : chain)
        out << b->name;
    return out;
}

} // namespace

TEST_F(BoardActions, SwitchBoardKeepsEightRecentBoards)
{
    QStringList boards;
    for (int i = 0; i < 9; ++i)
        boards << childBoard(add(NodeType::board));
    const auto steps = store.history().past().size();
    store.switchBoard(boards[0]);
    store.switchBoard(boards[1]);
    store.switchBoard(boards[0]);
    EXPECT_EQ(s().recentBoardIds.mid(0, 3), (QStringList{boards[0], boards[1], home}));
    EXPECT_EQ(s().currentBoardId, boards[0]);

    for (const QString& b : boards)
        store.switchBoard(b);
    EXPECT_EQ(s().recentBoardIds.size(), 8);
    EXPECT_EQ(s().recentBoardIds.front(), boards[8]);
    EXPECT_FALSE(s().recentBoardIds.contains(boards[0]));
    EXPECT_EQ(store.history().past().size(), steps) << "navigation is not undone";
}

TEST_F(BoardActions, SwitchBoardRefusesColumnAndMissingBoards)
{
    const QString column = childBoard(add(NodeType::column));
    const State before = s();
    store.switchBoard(column);
    store.switchBoard(QStringLiteral("missing"));
    EXPECT_TRUE(identical(before, s()));
}

TEST_F(BoardActions, RevealShowsTheColumnsOwner)
{
    const QString column = childBoard(add(NodeType::column));
    const QString inside = add(column, NodeType::text);
    const QString other = childBoard(add(NodeType::board));
    store.switchBoard(other);
    store.revealNode(column, inside);
    EXPECT_EQ(s().currentBoardId, home);
    EXPECT_EQ(s().reveal, (Reveal{column, inside}));
    EXPECT_EQ(s().recentBoardIds.front(), home);
    store.clearReveal();
    EXPECT_FALSE(s().reveal.has_value());
}

TEST_F(BoardActions, RenameTrimsAndFallsBackToUntitled)
{
    struct Case {
        const char* input;
        const char* name;
    } cases[] = {{"  Plans ", "Plans"}, {"   ", "Untitled board"}, {"", "Untitled board"}};
    for (const Case& c : cases) {
        store.renameBoard(home, QString::fromUtf8(c.input));
        EXPECT_EQ((*s().boards.find(home))->name, QString::fromUtf8(c.name)) << c.input;
    }
    const auto steps = store.history().past().size();
    store.renameBoard(home, QStringLiteral(" Untitled board"));
    EXPECT_EQ(store.history().past().size(), steps) << "same name: no undo step";
}

TEST_F(BoardActions, BoardColorTreatsAbsentAsNull)
{
    const State before = s();
    store.setBoardColor(home, std::nullopt);
    EXPECT_TRUE(identical(before, s()));
    store.setBoardColor(home, QStringLiteral("#5fc4b3"));
    EXPECT_EQ((*s().boards.find(home))->color, QStringLiteral("#5fc4b3"));
    store.setBoardColor(home, std::nullopt);
    EXPECT_FALSE((*s().boards.find(home))->color.has_value());
}

TEST_F(BoardActions, SelectionStaysInsideOneBoardOfTheScope)
{
    const QString a = add(NodeType::text);
    const QString columnCard = add(NodeType::column);
    const QString column = childBoard(columnCard);
    const QString inside = add(column, NodeType::text);
    // Adding inside the column cleared the owner board's selection.
    EXPECT_TRUE(selectedIds(nodesOf(s(), home)).isEmpty());
    EXPECT_EQ(selectedIds(nodesOf(s(), column)), QStringList{inside});
    EXPECT_EQ(currentSelection(s()), (Selection{column, {inside}}));

    const auto steps = store.history().past().size();
    store.selectNodes(home, {a, columnCard});
    EXPECT_TRUE(selectedIds(nodesOf(s(), column)).isEmpty());
    EXPECT_EQ(currentSelection(s()), (Selection{home, {a, columnCard}}));

    // Only the cards whose state changes are copied.
    const NodePtr column0 = nodeIn(s(), home, columnCard);
    store.selectNodes(home, {columnCard});
    EXPECT_EQ(nodeIn(s(), home, columnCard), column0);
    EXPECT_EQ(store.history().past().size(), steps) << "selection never makes an undo step";
}

TEST_F(BoardActions, DropTargetIsStoredOnlyWhenItChanges)
{
    int changes = 0;
    QObject::connect(&store, &BoardStore::stateChanged, [&] { ++changes; });
    const DropTarget target{home, QStringLiteral("card"), 2};
    store.setDropTarget(target);
    store.setDropTarget(target);
    EXPECT_EQ(changes, 1);
    store.setDropTarget(DropTarget{home, QStringLiteral("card"), 3});
    store.setDropTarget(std::nullopt);
    store.setDropTarget(std::nullopt);
    EXPECT_EQ(changes, 3);
}

TEST(Selectors, AncestorChainSkipsColumnsAndSurvivesBrokenLinks)
{
    struct Case {
        const char* name;
        State state;
        const char* board;
        QStringList chain;
    } cases[] = {
        {"root down", withBoards({{"r", nullptr}, {"a", "r"}, {"b", "a"}}), "b", {"R", "A"}},
        {"root has none", withBoards({{"r", nullptr}}), "r", {}},
        {"column skipped", withBoards({{"r", nullptr}, {"c", "r"}, {"x", "c"}}, "c"), "x", {"R"}},
        {"gap", withBoards({{"a", "missing"}, {"b", "a"}}), "b", {"A"}},
        {"cycle", withBoards({{"a", "b"}, {"b", "a"}, {"x", "a"}}), "x", {"B", "A"}},
        {"self loop", withBoards({{"a", "a"}}), "a", {"A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ancestorChain(c.state, QString::fromLatin1(c.board))), c.chain) << c.name;
}

TEST(Selectors, CurrentBoardAndCardsFallBackToTheRoot)
{
    FixedContext ctx;
    State s = initialState(ctx());
    s.currentBoardId = QStringLiteral("gone");
    ASSERT_NE(currentBoard(s), nullptr);
    EXPECT_EQ(currentBoard(s)->id, s.rootBoardId);
    EXPECT_TRUE(currentCards(s).empty());
    EXPECT_EQ(cardCount(s, QStringLiteral("gone")), 0u);
    EXPECT_FALSE(currentSelection(s).has_value());
}

TEST(InitialState, IsOneHomeBoard)
{
    FixedContext ctx;
    const State s = initialState(ctx());
    ASSERT_EQ(s.boards.size(), 1u);
    const Board& home = **s.boards.find(s.rootBoardId);
    EXPECT_EQ(home.name, QStringLiteral("Home"));
    EXPECT_FALSE(home.parentBoardId.has_value());
    EXPECT_EQ(home.createdAt, t0());
    EXPECT_EQ(s.currentBoardId, home.id);
    EXPECT_EQ(s.recentBoardIds, QStringList{home.id});
    EXPECT_TRUE(s.nodesByBoard.contains(home.id));
    EXPECT_TRUE(s.viewportByBoard.empty());
    EXPECT_FALSE(s.focusNodeId || s.reveal || s.clipboard || s.dropTarget);
}
