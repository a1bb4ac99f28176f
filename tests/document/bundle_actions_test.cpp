#include "document/bundle.h"
#include "document_fixture.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace pinora;
using namespace pinora::test;

namespace {

// Home holds a board card A; A's board holds a note and a board card B; B's board holds a note.
struct TreeFixture : StoreFixture {
    QString cardA, boardA, noteInA, cardB, boardB, noteInB;
    TreeFixture()
    {
        cardA = add(NodeType::board, {100, 100});
        boardA = childBoard(cardA);
        noteInA = add(boardA, NodeType::text);
        cardB = add(boardA, NodeType::board, {400, 0});
        boardB = childBoard(cardB, boardA);
        noteInB = add(boardB, NodeType::text);
        store.setViewport(boardB, {5, 6, 2});
        store.history().clear();
    }
    const State& s() const { return store.state(); }
};

// Every id of every board and card in the state.
QSet<QString> allIds(const State& s)
{
    QSet<QString> ids;
    s.nodesByBoard.forEach([&](const QString& board, const NodeList& list) {
        ids.insert(board);
        for (const NodePtr& n : list)
            ids.insert(n->id);
    });
    return ids;
}

size_t idCount(const State& s)
{
    size_t count = 0;
    s.nodesByBoard.forEach([&](const QString&, const NodeList& list) { count += 1 + list.size(); });
    return count;
}

} // namespace

TEST(BundleActions, CopyThenPasteTwiceMakesNewIdsDownTheTree)
{
    TreeFixture f;
    const State before = f.s();
    f.store.copyNodes(f.home, {f.cardA});
    EXPECT_EQ(f.store.history().past().size(), 0u) << "copying is not an undo step";

    const QStringList first = f.store.pasteClipboard(f.home, {0, 0});
    const QStringList second = f.store.pasteClipboard(f.home, {500, 500});
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // Each paste adds a board card, two boards, two notes and the nested board card: 6 ids.
    EXPECT_EQ(idCount(f.s()), idCount(before) + 12);
    EXPECT_EQ(allIds(f.s()).size(), idCount(f.s())) << "no id is used twice";

    for (const QString& pasted : {first.first(), second.first()}) {
        const QString board = f.childBoard(pasted);
        EXPECT_NE(board, f.boardA);
        EXPECT_EQ(f.s().boards.value(board)->parentBoardId, f.home);
        const NodeList inside = f.s().nodesByBoard.value(board);
        ASSERT_EQ(inside.size(), 2u);
        const QString nested = inside[1]->dataAs<BoardData>()->boardId;
        EXPECT_NE(nested, f.boardB);
        EXPECT_EQ(f.s().boards.value(nested)->parentBoardId, board)
            << "links inside the bundle follow the new ids";
        EXPECT_EQ(f.s().nodesByBoard.value(nested).size(), 1u);
        EXPECT_EQ(f.s().viewportByBoard.value(nested), (Viewport{5, 6, 2}));
        EXPECT_EQ(f.node(pasted)->selected, pasted == second.first()) << "each paste selects only itself";
    }
    EXPECT_EQ(f.s().boards.value(f.boardA), before.boards.value(f.boardA)) << "the copied board is untouched";
    EXPECT_TRUE(f.s().nodesByBoard.value(f.boardA).sameAs(before.nodesByBoard.value(f.boardA)));
    // The second paste was centred on its point: the card box of a board card is 220 x 112.
    EXPECT_EQ(f.node(second.first())->position, (Point{390, 444}));
}

TEST(BundleActions, CutAndPasteKeepsIdsOnceThenCopies)
{
    TreeFixture f;
    f.store.cutNodes(f.home, {f.cardA});
    EXPECT_FALSE(f.s().boards.contains(f.boardA));
    EXPECT_FALSE(f.s().boards.contains(f.boardB));
    EXPECT_EQ(f.s().clipboard->mode, "cut");

    const QStringList back = f.store.pasteClipboard(f.home, {0, 0});
    EXPECT_EQ(back, QStringList{f.cardA});
    EXPECT_TRUE(f.s().boards.contains(f.boardB));
    EXPECT_TRUE(nodeIn(f.s(), f.boardB, f.noteInB));
    EXPECT_EQ(f.s().clipboard->mode, "copy");

    const QStringList copy = f.store.pasteClipboard(f.home, {0, 0});
    ASSERT_EQ(copy.size(), 1);
    EXPECT_NE(copy.first(), f.cardA);
    EXPECT_EQ(allIds(f.s()).size(), idCount(f.s()));
}

TEST(BundleActions, CutThenUndoTurnsTheClipboardIntoACopy)
{
    TreeFixture f;
    f.store.cutNodes(f.home, {f.cardA});
    f.store.undo();
    EXPECT_TRUE(f.node(f.cardA));
    EXPECT_EQ(f.s().clipboard->mode, "copy");
    const QStringList pasted = f.store.pasteClipboard(f.home, {0, 0});
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_NE(pasted.first(), f.cardA);
    EXPECT_EQ(allIds(f.s()).size(), idCount(f.s()));
}

TEST(BundleActions, PasteOnAMissingBoardChangesNothing)
{
    TreeFixture f;
    f.store.copyNodes(f.home, {f.cardA});
    const State before = f.s();
    EXPECT_TRUE(f.store.pasteClipboard(QStringLiteral("gone"), {0, 0}).isEmpty());
    EXPECT_TRUE(identical(before, f.s()));
}

TEST(BundleActions, ABoardNeverMovesIntoItselfOrBelowItself)
{
    TreeFixture f;
    const State before = f.s();
    f.store.moveNodes(f.home, {f.cardA}, f.boardA, {0, 0});
    f.store.moveNodes(f.home, {f.cardA}, f.boardB, {0, 0});
    f.store.moveNodes(f.home, {f.cardA}, f.home, {0, 0});
    EXPECT_TRUE(identical(before, f.s()));

    // Moving B up to Home keeps ids and re-parents only B's board.
    f.store.moveNodes(f.boardA, {f.cardB}, f.home, {0, 0});
    EXPECT_TRUE(f.node(f.cardB));
    EXPECT_EQ(f.s().boards.value(f.boardB)->parentBoardId, f.home);
    EXPECT_TRUE(nodeIn(f.s(), f.boardB, f.noteInB));
    EXPECT_FALSE(nodeIn(f.s(), f.boardA, f.cardB));
    EXPECT_EQ(f.store.history().past().size(), 1u);
}

TEST(BundleActions, MovingIntoAColumnTurnsTitlesUprightAndLeavesOtherKindsBehind)
{
    StoreFixture f;
    const QString column = f.add(NodeType::column);
    const QString columnBoard = f.childBoard(column);
    const QString row = f.add(columnBoard, NodeType::text);
    const QString title = f.add(NodeType::title, {0, 0}, {.width = 360, .height = 60});
    f.store.rotateTitle(f.home, title, 90);
    const QString shape = f.add(NodeType::shape);
    f.store.setDropTarget(DropTarget{f.home, column, 0});

    f.store.moveNodes(f.home, {title, shape}, columnBoard, {0, 0}, 0);
    EXPECT_EQ(idsOf(f.store.state().nodesByBoard.value(columnBoard)), (QStringList{title, row}));
    const NodePtr moved = f.node(columnBoard, title);
    EXPECT_FALSE(moved->dataAs<TitleData>()->rotation);
    EXPECT_EQ(moved->width, 360);
    EXPECT_EQ(moved->height, 60);
    EXPECT_TRUE(f.node(shape)) << "a shape never goes into a column";
    EXPECT_FALSE(f.store.state().dropTarget);
}

TEST(BundleActions, GroupingLeavesAShapeOut)
{
    StoreFixture f;
    const QString todo = f.add(NodeType::todo, {300, 400});
    const QString note = f.add(NodeType::text, {200, 100});
    const QString shape = f.add(NodeType::shape, {0, 0});
    const auto column = f.store.groupIntoColumn(f.home, {todo, note, shape});
    ASSERT_TRUE(column);
    const State& s = f.store.state();
    EXPECT_EQ(idsOf(s.nodesByBoard.value(f.home)), (QStringList{shape, *column}));
    const QString columnBoard = f.childBoard(*column);
    EXPECT_EQ(idsOf(s.nodesByBoard.value(columnBoard)), (QStringList{note, todo}));
    EXPECT_TRUE(selectedIds(s.nodesByBoard.value(columnBoard)).isEmpty());
    EXPECT_EQ(selectedIds(s.nodesByBoard.value(f.home)), QStringList{*column});
    const BoardPtr board = s.boards.value(columnBoard);
    EXPECT_EQ(board->name, "New column");
    EXPECT_TRUE(board->isColumn());
    EXPECT_EQ(board->parentBoardId, f.home);
    // Top-left of the note (70, 84) and the to-do list (170, 384).
    EXPECT_EQ(f.node(*column)->position, (Point{70, 84}));
    EXPECT_EQ(f.node(*column)->width, 300);
    EXPECT_EQ(s.focusNodeId, *column);

    EXPECT_FALSE(f.store.groupIntoColumn(f.home, {shape}));
    EXPECT_FALSE(f.store.groupIntoColumn(columnBoard, {note})) << "never inside a column";
}

TEST(BundleActions, DuplicatingInsideAColumnInsertsAfterTheOriginal)
{
    StoreFixture f;
    const QString column = f.add(NodeType::column);
    const QString board = f.childBoard(column);
    const QString a = f.add(board, NodeType::text), b = f.add(board, NodeType::text),
                  c = f.add(board, NodeType::text);
    const QStringList copies = f.store.duplicateNodes(board, {b});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(idsOf(f.store.state().nodesByBoard.value(board)), (QStringList{a, b, copies.first(), c}));
    EXPECT_EQ(selectedIds(f.store.state().nodesByBoard.value(board)), copies);

    // On an ordinary board the copy moves by the offset and goes to the end, unselected here.
    const QString note = f.add(NodeType::text, {100, 100});
    const QStringList moved =
        f.store.duplicateNodes(f.home, {note}, {.offset = {10.4, -3.6}, .select = false});
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(f.node(moved.first())->position, (Point{-30 + 10, 84 - 4}));
    EXPECT_FALSE(f.node(moved.first())->selected);
    EXPECT_EQ(idsOf(f.store.state().nodesByBoard.value(f.home)).last(), moved.first());
}

TEST(BundleActions, ReorderNodeCountsTheIndexInTheListBeforeTheMove)
{
    struct Case {
        int from;
        int index;
        QStringList order; // of rows a, b, c
    } cases[] = {
        {0, 3, {"b", "c", "a"}}, {0, 1, {"a", "b", "c"}}, {0, 2, {"b", "a", "c"}},  {2, 0, {"c", "a", "b"}},
        {2, 1, {"a", "c", "b"}}, {1, 9, {"a", "c", "b"}}, {1, -5, {"b", "a", "c"}},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        const QString column = f.add(NodeType::column);
        const QString board = f.childBoard(column);
        QHash<QString, QString> names;
        QStringList rows;
        for (const char* name : {"a", "b", "c"}) {
            rows << f.add(board, NodeType::text);
            names.insert(rows.last(), QString::fromLatin1(name));
        }
        const size_t steps = f.store.history().past().size();
        f.ctx.tick(QStringLiteral("2024-03-06T00:00:00.000Z"));
        f.store.reorderNode(board, rows[c.from], c.index);
        QStringList order;
        for (const QString& id : idsOf(f.store.state().nodesByBoard.value(board)))
            order << names.value(id);
        EXPECT_EQ(order, c.order) << "from " << c.from << " to index " << c.index;
        const bool moved = c.order != QStringList{"a", "b", "c"};
        EXPECT_EQ(f.store.history().past().size(), steps + (moved ? 1 : 0));
        if (moved) {
            EXPECT_EQ(f.node(board, rows[c.from])->updatedAt, "2024-03-06T00:00:00.000Z");
        }
    }
}

TEST(BundleActions, SelectChildSelectsOneRowAcrossTheScope)
{
    StoreFixture f;
    const QString note = f.add(NodeType::text);
    const QString column = f.add(NodeType::column);
    const QString board = f.childBoard(column);
    const QString row = f.add(board, NodeType::text);
    f.store.selectNodes(f.home, {note, column});
    f.store.selectChild(board, row);
    EXPECT_TRUE(selectedIds(f.store.state().nodesByBoard.value(f.home)).isEmpty());
    EXPECT_EQ(selectedIds(f.store.state().nodesByBoard.value(board)), QStringList{row});
    f.store.selectChild(board, std::nullopt);
    EXPECT_TRUE(selectedIds(f.store.state().nodesByBoard.value(board)).isEmpty());
    EXPECT_TRUE(f.store.history().past().size() == 3u) << "selection is never an undo step";
}

TEST(BundleActions, ImportBundleAddsWithoutSelecting)
{
    TreeFixture f;
    const QString note = f.add(NodeType::text);
    const Bundle bundle = renewBundleIds(collectBundle(f.s(), f.home, {f.cardA}), f.ctx());
    const QStringList ids = f.store.importBundle(f.home, bundle, Point{0, 0});
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(selectedIds(f.s().nodesByBoard.value(f.home)), QStringList{note});
    EXPECT_FALSE(f.node(ids.first())->selected);
    EXPECT_EQ(f.s().boards.value(f.childBoard(ids.first()))->parentBoardId, f.home);
    EXPECT_EQ(f.store.importBundle(QStringLiteral("gone"), bundle), topLevelIds(bundle));
}
