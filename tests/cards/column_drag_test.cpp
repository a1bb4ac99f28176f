#include "column_fixture.h"
#include "common/test_util.h"

#include <QLineEdit>

#include <cmath>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

// A canvas note dragged over a column of three goes in where the rows' middles put it: below
// the middle of the second item is index 2, and the bar shows there before the release.
TEST(ColumnDrop, CanvasCardInsertsAtTheRowsMidpoint)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b", "c"});
    const QString note = f.add(NodeType::text, {600, 100});
    ColumnView* view = f.column(col);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->rows().size(), 3u);
    const QStringList before = f.idsOn(f.boardOf(col));

    const QPoint from = f.cardPoint(note, {20, 10});
    const QPoint to = f.itemPoint(col, 1, 0.5, 0.75); // below the second item's middle
    f.press(from);
    f.glide(from, to);
    ASSERT_TRUE(f.store.state().dropTarget);
    EXPECT_EQ(f.store.state().dropTarget->index, 2);
    EXPECT_TRUE(view->isDropTarget());
    EXPECT_EQ(view->countText(), QStringLiteral("Drop here"));
    const auto bar = view->insertionBar();
    ASSERT_TRUE(bar);
    EXPECT_GT(bar->center().y(), view->rowRect(1).bottom());
    EXPECT_LT(bar->center().y(), view->rowRect(2).top());

    // Above the second item's middle the bar moves up one place.
    f.moveTo(f.itemPoint(col, 1, 0.5, 0.25));
    EXPECT_EQ(f.store.state().dropTarget->index, 1);
    f.moveTo(to);
    f.release(to);

    EXPECT_FALSE(f.store.state().dropTarget);
    EXPECT_EQ(f.idsOn(f.boardOf(col)), (QStringList{before[0], before[1], note, before[2]}));
    EXPECT_FALSE(f.idsOn(f.home).contains(note));
    EXPECT_EQ(view->countText(), QStringLiteral("4 cards"));
}

// Frames and shapes cannot live in a column: over one there is no target, and they land on the
// board.
TEST(ColumnDrop, FramesAndShapesAreNeverOfferedAColumn)
{
    for (NodeType kind : {NodeType::frame, NodeType::shape}) {
        ColumnFixture f;
        const QString col = f.addColumn({100, 100}, {"a", "b"});
        const QString card = f.add(kind, {600, 100});
        CardDrag& drag = f.interaction->cardDrag();
        const QPoint to = f.itemPoint(col, 0);
        drag.start({card}, f.at({610, 110}), {});
        drag.move(to, {});
        EXPECT_FALSE(f.store.state().dropTarget) << int(kind);
        EXPECT_FALSE(f.column(col)->isDropTarget());
        drag.stop(to);
        EXPECT_TRUE(f.idsOn(f.home).contains(card)) << int(kind);
        EXPECT_EQ(f.idsOn(f.boardOf(col)).size(), 2);
        EXPECT_LT(f.node(card)->position.x, 600) << "moved on the board";
    }
}

// An item dragged out of its column: a ghost follows the pointer at the item's size, the item
// fades; releasing it on its own place records nothing; releasing it after the last item makes
// it the last, one undo step.
TEST(ChildDrag, ReordersWithinTheColumnAsOneStep)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b", "c"});
    ColumnView* view = f.column(col);
    const QStringList ids = f.idsOn(f.boardOf(col));
    const size_t steps = f.undoSteps();

    // Pressed and moved 3 px: nothing yet.
    const QPoint from = f.itemPoint(col, 0, 0.3, 0.4);
    f.press(from);
    f.moveTo(from + QPoint(3, 0));
    EXPECT_FALSE(view->childDrag().dragging());
    EXPECT_FALSE(view->childDrag().ghost());
    // On its own place (above the second item's middle): no change, no history step.
    const QPoint own = f.itemPoint(col, 0, 0.3, 0.9);
    f.glide(from, own);
    ASSERT_TRUE(view->childDrag().dragging());
    QWidget* ghost = view->childDrag().ghost();
    ASSERT_TRUE(ghost);
    EXPECT_TRUE(ghost->isVisible());
    EXPECT_TRUE(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(view->rows()[0].view->opacity(), ChildItemDrag::kItemOpacity);
    ASSERT_TRUE(f.store.state().dropTarget);
    EXPECT_EQ(f.store.state().dropTarget->index, 1);
    f.release(own);
    EXPECT_FALSE(view->childDrag().ghost());
    EXPECT_EQ(f.idsOn(f.boardOf(col)), ids);
    EXPECT_EQ(f.undoSteps(), steps);
    EXPECT_FALSE(f.store.state().dropTarget);
    EXPECT_FALSE(f.node(col)->selected) << "the release is no click";
    EXPECT_FALSE(nodeIn(f.store.state(), f.boardOf(col), ids[0])->selected);

    // Below the last item: it becomes the last, as one step.
    const QPoint start = f.itemPoint(col, 0);
    const QPoint end = f.itemPoint(col, 2, 0.5, 0.9);
    f.press(start);
    f.glide(start, end);
    f.release(end);
    EXPECT_EQ(f.idsOn(f.boardOf(col)), (QStringList{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_DOUBLE_EQ(view->rows()[2].view->opacity(), 1);
    f.store.undo();
    EXPECT_EQ(f.idsOn(f.boardOf(col)), ids);
}

TEST(ChildDrag, DropOnACollapsedColumnAppends)
{
    ColumnFixture f;
    const QString from = f.addColumn({100, 100}, {"a", "b"});
    const QString to = f.addColumn({500, 100}, {"x", "y"}, true);
    const QString moving = f.idsOn(f.boardOf(from))[0];
    const QStringList target = f.idsOn(f.boardOf(to));
    ASSERT_TRUE(f.column(to)->rows().empty()) << "collapsed: no items shown";

    const QPoint start = f.itemPoint(from, 0);
    const QPoint end = f.cardPoint(to, {20, 20}); // over its header, near the top
    f.press(start);
    f.glide(start, end);
    ASSERT_TRUE(f.store.state().dropTarget);
    EXPECT_EQ(f.store.state().dropTarget->index, 2);
    f.release(end);
    EXPECT_EQ(f.idsOn(f.boardOf(to)), (QStringList{target[0], target[1], moving}));
    EXPECT_EQ(f.idsOn(f.boardOf(from)).size(), 1);
}

TEST(ChildDrag, EscapeLeavesTheItemWhereItWas)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b", "c"});
    ColumnView* view = f.column(col);
    const QStringList ids = f.idsOn(f.boardOf(col));
    const size_t steps = f.undoSteps();

    const QPoint start = f.itemPoint(col, 0);
    const QPoint end = f.itemPoint(col, 2, 0.5, 0.9);
    f.press(start);
    f.glide(start, end);
    ASSERT_TRUE(view->childDrag().dragging());
    QTest::keyClick(f.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->childDrag().dragging());
    EXPECT_FALSE(view->childDrag().ghost());
    EXPECT_FALSE(f.store.state().dropTarget);
    // The rest of the gesture moves and drops nothing.
    f.moveTo(end + QPoint(0, 10));
    f.release(end);
    EXPECT_EQ(f.idsOn(f.boardOf(col)), ids);
    EXPECT_EQ(f.undoSteps(), steps);
    EXPECT_DOUBLE_EQ(view->rows()[0].view->opacity(), 1);
    EXPECT_FALSE(f.store.history().gestureOpen());
}

// Out onto the canvas: the card lands with its top-left corner where the ghost's was.
TEST(ChildDrag, OntoTheCanvasKeepsTheGrabOffset)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b"});
    const QString moving = f.idsOn(f.boardOf(col))[1];
    ColumnView* view = f.column(col);
    const QRectF item = view->rowRect(1);
    const QPointF grab(30, 10); // from the item's corner, canvas units at zoom 1
    const QPoint start = f.at(view->mapToScene(item.topLeft() + grab));
    const QPoint end = f.at({700.3, 400});
    const size_t steps = f.undoSteps();
    f.press(start);
    f.glide(start, end);
    EXPECT_FALSE(f.store.state().dropTarget);
    f.release(end);
    const NodePtr placed = f.node(moving);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->position, (Point{670, 390}));
    EXPECT_EQ(f.idsOn(f.boardOf(col)).size(), 1);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    f.store.undo();
    EXPECT_EQ(f.idsOn(f.boardOf(col)).size(), 2);
    EXPECT_FALSE(f.node(moving));
}

// A board tile in a column takes an item dragged onto it; a plain click selects an item alone.
TEST(ChildDrag, IntoABoardTileAndClickSelects)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b"});
    const QString tile = f.add(NodeType::board, {600, 100});
    const QString tileBoard = f.node(tile)->dataAs<BoardData>()->boardId;
    const QStringList ids = f.idsOn(f.boardOf(col));

    const QPoint item = f.itemPoint(col, 1);
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, item);
    EXPECT_TRUE(nodeIn(f.store.state(), f.boardOf(col), ids[1])->selected);
    EXPECT_FALSE(f.node(col)->selected) << "the click does not reach the canvas";

    const QPoint end = f.cardPoint(tile, {100, 50});
    f.press(item);
    f.glide(item, end);
    ASSERT_TRUE(f.store.state().dropTarget);
    EXPECT_EQ(f.store.state().dropTarget->nodeId, tile);
    f.release(end);
    EXPECT_EQ(f.idsOn(tileBoard), QStringList{ids[1]});
    EXPECT_EQ(f.idsOn(f.boardOf(col)), QStringList{ids[0]});
}

// The ghost is the item at the canvas zoom, its corner kept at the grab offset from the pointer.
TEST(ChildDrag, GhostFollowsThePointerAtTheZoom)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {"a", "b"});
    f.canvas->setLiveViewport({-50, -50, 2});
    ColumnView* view = f.column(col);
    const QRectF item = view->rowRect(0);
    const QPoint start = f.at(view->mapToScene(item.topLeft() + QPointF(20, 10)));
    const QPoint end = start + QPoint(120, 200);
    f.press(start);
    f.glide(start, end);
    QWidget* ghost = view->childDrag().ghost();
    ASSERT_TRUE(ghost);
    const int marginX = ghost->width() - int(std::ceil(item.width() * 2));
    const int marginY = ghost->height() - int(std::ceil(item.height() * 2));
    EXPECT_EQ(marginX, marginY) << "the shadow room is the same on every side";
    const QPoint boxCorner = ghost->pos() + QPoint(marginX / 2, marginY / 2);
    const QPoint expected = f.surface()->mapTo(ghost->parentWidget(), end - QPoint(40, 20));
    EXPECT_LE((boxCorner - expected).manhattanLength(), 2);
    f.release(end);
}

// A board tile in a column: a click selects it, then opens its board.
TEST(ChildDrag, ABoardTileItemOpensItsBoardOnClick)
{
    ColumnFixture f;
    const QString col = f.addColumn({100, 100}, {});
    AddNodeOptions o;
    o.focus = false;
    const QString tile = f.store.addNode(f.boardOf(col), NodeType::board, {0, 0}, o);
    f.store.selectNodes(f.home, {});
    const QString opened = nodeIn(f.store.state(), f.boardOf(col), tile)->dataAs<BoardData>()->boardId;
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, f.itemPoint(col, 0, 0.5, 0.7));
    ASSERT_TRUE(waitUntil([&] { return f.store.state().currentBoardId == opened; }, 1000));
}
