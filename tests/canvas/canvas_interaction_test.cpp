#include "canvas/selection/canvas_interaction.h"
#include "canvas_fixture.h"
#include "document/card_geometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace pinora;
using namespace pinora::test;

namespace {

struct InteractionFixture : CanvasFixture {
    CanvasInteraction* interaction = new CanvasInteraction(store, *canvas);

    NodePtr node(const QString& id, const QString& board = {}) const
    {
        return nodeIn(store.state(), board.isEmpty() ? store.state().currentBoardId : board, id);
    }
    void move(QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent e(QEvent::MouseMove, to, surface()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                      modifiers);
        QApplication::sendEvent(surface(), &e);
    }
    // A left drag in a few steps; `during` runs before the release.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {},
              const std::function<void()>& during = {})
    {
        QTest::mousePress(surface(), Qt::LeftButton, modifiers, from);
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4.0, modifiers);
        if (during)
            during();
        QTest::mouseRelease(surface(), Qt::LeftButton, modifiers, to);
    }
};

} // namespace

TEST(CardDrag, SnapsFlushShowsGuidesWhileDraggingAndUndoesInOneStep)
{
    InteractionFixture f;
    f.addCard({0, 0}, 100, 60);
    const QString b = f.addCard({300, 300}, 100, 60);
    const size_t undoDepth = f.store.history().past().size();
    std::vector<SnapGuide> seen;
    // Grab b in its middle and bring its left edge to x = 3 (3 px from a's left edge).
    f.drag({350, 330}, {53, 180}, {}, [&] { seen = f.interaction->guides().guides(); });
    EXPECT_EQ(f.node(b)->position, (Point{0, 150}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].axis, SnapGuide::Axis::x);
    EXPECT_EQ(seen[0].at, 0);
    EXPECT_TRUE(f.interaction->guides().guides().empty());
    EXPECT_FALSE(f.node(b)->dragging.value_or(false));
    EXPECT_EQ(f.store.history().past().size(), undoDepth + 1);
    f.store.undo();
    EXPECT_EQ(f.node(b)->position, (Point{300, 300}));
}

TEST(CardDrag, CommandFreesTheDragAndReleasingItResumesSnapping)
{
    InteractionFixture f;
    f.addCard({0, 0}, 100, 60);
    const QString b = f.addCard({300, 300}, 100, 60);
    f.canvas->setFocus();
    bool guidesWhileHeld = true;
    f.drag({350, 330}, {53, 180}, Qt::ControlModifier, [&] {
        guidesWhileHeld = !f.interaction->guides().guides().empty();
        EXPECT_EQ(f.node(b)->position, (Point{3, 150}));
        // Letting go of Ctrl mid-drag snaps again at once.
        QTest::keyRelease(f.canvas.get(), Qt::Key_Control, Qt::NoModifier);
        EXPECT_EQ(f.node(b)->position, (Point{0, 150}));
        QTest::keyPress(f.canvas.get(), Qt::Key_Control, Qt::ControlModifier);
    });
    EXPECT_FALSE(guidesWhileHeld);
    EXPECT_EQ(f.node(b)->position, (Point{3, 150}));
}

TEST(CardDrag, AltDragLeavesACopyAndOneUndoRemovesIt)
{
    InteractionFixture f;
    const QString a = f.addCard({100, 100}, 100, 60);
    f.drag({150, 130}, {450, 430}, Qt::AltModifier);
    const NodeList cards = nodesOf(f.store.state(), f.home);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(f.node(a)->position, (Point{400, 400}));
    const NodePtr copy = cards[0]->id == a ? cards[1] : cards[0];
    EXPECT_EQ(copy->position, (Point{100, 100}));
    f.store.undo();
    ASSERT_EQ(nodesOf(f.store.state(), f.home).size(), 1u);
    EXPECT_EQ(f.node(a)->position, (Point{100, 100}));
}

TEST(CardDrag, DropsIntoBoardTilesBreadcrumbsAndColumns)
{
    InteractionFixture f;
    AddNodeOptions o;
    o.focus = false;
    const QString tile = f.store.addNode(f.home, NodeType::board, {600, 100}, o);
    f.store.updateNodePosition(f.home, tile, {500, 50});
    const QString inner = f.node(tile)->dataAs<BoardData>()->boardId;
    f.store.setViewport(inner, {100, 50, 2});
    const QString note = f.addCard({100, 100}, 100, 60);
    const Rect tileBox = cardBox(*f.node(tile));

    // Over the tile the drop target follows the pointer; the release moves the note into the
    // tile's board, centred in the window's view of it: ((800/2 - 100)/2, (600/2 - 50)/2).
    std::optional<DropTarget> during;
    const QPoint overTile(int(tileBox.x + 20), int(tileBox.y + 20));
    f.drag({150, 130}, overTile, {}, [&] { during = f.store.state().dropTarget; });
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->boardId, inner);
    EXPECT_FALSE(f.store.state().dropTarget.has_value());
    EXPECT_FALSE(f.node(note).get());
    const NodePtr moved = f.node(note, inner);
    ASSERT_TRUE(moved);
    EXPECT_EQ(cardBox(*moved).center(), (Point{150, 125}));

    // From inside that board, a drop on a breadcrumb of the home board moves it back there.
    f.store.switchBoard(inner);
    QWidget crumb(f.canvas.get());
    crumb.setProperty(kDropBoardIdProperty, f.home);
    crumb.setGeometry(0, 0, 120, 40);
    crumb.show();
    const QPoint at = f.canvas->toView(QPointF(moved->position.x + 10, moved->position.y + 10)).toPoint();
    f.drag(at, {60, 20});
    EXPECT_TRUE(f.node(note, f.home));
    crumb.hide();
    f.store.switchBoard(f.home);

    // A column takes a note at the index of the rows above the pointer; a frame never enters.
    const QString column = f.store.addNode(f.home, NodeType::column, {0, 0}, o);
    f.store.updateNodePosition(f.home, column, {100, 300});
    f.store.resizeNode(f.home, column,
                       {std::optional<double>(300), std::optional<double>(250), std::nullopt});
    const QString columnBoard = f.node(column)->dataAs<ColumnData>()->boardId;
    for (int i = 0; i < 3; ++i)
        f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    // Rows 60 high from the column's top: the pointer below the second row's middle and above
    // the third's goes in as the third card.
    f.interaction->cardDrag().setRowsAbove([&](const Node& col, const QPointF& view) {
        const double y = f.canvas->toCanvas(view).y() - col.position.y;
        int n = 0;
        for (int row = 0; row < 3; ++row)
            n += (row * 60 + 30) < y ? 1 : 0;
        return n;
    });
    const QString second = f.addCard({700, 500}, 100, 60);
    f.drag({750, 530}, {200, 300 + 100});
    const NodeList inColumn = nodesOf(f.store.state(), columnBoard);
    ASSERT_EQ(inColumn.size(), 4u);
    EXPECT_EQ(inColumn[2]->id, second);

    AddNodeOptions frameOptions = o;
    frameOptions.width = 100;
    frameOptions.height = 80;
    const QString frame = f.store.addNode(f.home, NodeType::frame, {0, 0}, frameOptions);
    f.store.updateNodePosition(f.home, frame, {600, 450});
    std::optional<DropTarget> overColumn = DropTarget{};
    f.drag({605, 455}, {205, 405}, {}, [&] { overColumn = f.store.state().dropTarget; });
    EXPECT_FALSE(overColumn.has_value());
    EXPECT_EQ(f.node(frame)->position, (Point{200, 400}));
}

TEST(SelectionRectangle, HalfAFrameSelectsTheNotesInsideButNotTheFrame)
{
    InteractionFixture f;
    AddNodeOptions o;
    o.focus = false;
    o.width = 300;
    o.height = 200;
    const QString frame = f.store.addNode(f.home, NodeType::frame, {0, 0}, o);
    f.store.updateNodePosition(f.home, frame, {100, 100}); // 100..400 x 100..300
    const QString n1 = f.addCard({120, 120}, 100, 60);
    const QString n2 = f.addCard({250, 120}, 100, 60);
    f.addCard({600, 400}, 100, 60);
    const QString touching = f.addCard({210, 40}, 50, 50); // meets the rectangle's top edge only
    QStringList live;
    // From empty canvas below the frame up across its left half: 20..260 x 90..500.
    f.drag({20, 500}, {260, 90}, {}, [&] { live = selectedIds(nodesOf(f.store.state(), f.home)); });
    EXPECT_TRUE(live.contains(frame)); // everything it touches shows selected while it is drawn
    EXPECT_TRUE(live.contains(touching));
    EXPECT_EQ(selectedIds(nodesOf(f.store.state(), f.home)), (QStringList{n1, n2}));

    // The whole frame inside, edges touching: selected.
    f.drag({100, 95}, {400, 300});
    EXPECT_TRUE(selectedIds(nodesOf(f.store.state(), f.home)).contains(frame));
}

TEST(ArrowKeys, MoveSelectedCardsByFiveOrTwentyEachPressOneUndoStep)
{
    InteractionFixture f;
    const QString a = f.addCard({100, 100}, 100, 60);
    const QString b = f.addCard({300, 100}, 100, 60);
    f.store.selectNodes(f.home, {a, b});
    f.canvas->setFocus();
    QTest::keyClick(f.canvas.get(), Qt::Key_Right);
    QTest::keyClick(f.canvas.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.node(a)->position, (Point{105, 120}));
    EXPECT_EQ(f.node(b)->position, (Point{305, 120}));
    f.store.undo();
    EXPECT_EQ(f.node(a)->position, (Point{105, 100}));
    EXPECT_EQ(f.node(b)->position, (Point{305, 100}));
}

TEST(SelectionBox, FollowsARectangleSelectionAndDragsIt)
{
    InteractionFixture f;
    const QString a = f.addCard({100, 100}, 100, 60);
    const QString b = f.addCard({250, 100}, 100, 60);
    const QString c = f.addCard({600, 400}, 100, 60);
    f.drag({50, 50}, {400, 200});
    QApplication::processEvents();
    SelectionBox& box = f.interaction->selectionBox();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.rect(), QRectF(96, 96, 258, 68));

    // Dragging the box between the cards moves both, as one undo step.
    f.drag({225, 130}, {325, 180});
    EXPECT_EQ(f.node(a)->position, (Point{200, 150}));
    EXPECT_EQ(f.node(b)->position, (Point{350, 150}));
    EXPECT_EQ(f.node(c)->position, (Point{600, 400}));
    EXPECT_EQ(box.rect(), QRectF(196, 146, 258, 68));
    f.store.undo();
    EXPECT_EQ(f.node(a)->position, (Point{100, 100}));

    // A secondary click on the box between the cards opens the card menu for all of them.
    std::optional<CanvasMenuRequest> menu;
    f.canvas->setMenuHandler([&](const CanvasMenuRequest& r, const QPoint&) { menu = r; });
    QTest::mousePress(f.surface(), Qt::RightButton, {}, {225, 130});
    QTest::mouseRelease(f.surface(), Qt::RightButton, {}, {225, 130});
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->kind, CanvasMenuRequest::Kind::nodes);
    EXPECT_EQ(menu->ids, (QStringList{a, b}));

    // A press elsewhere puts it away; a rectangle that catches nothing shows none.
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, {700, 100});
    EXPECT_FALSE(box.isVisible());
    f.drag({700, 50}, {780, 90});
    QApplication::processEvents();
    EXPECT_FALSE(box.isVisible());
}

TEST(ToolDropTargets, AToolOverAColumnGoesInAtTheRowsInsertionPoint)
{
    InteractionFixture f;
    AddNodeOptions o;
    o.focus = false;
    o.width = 300;
    o.height = 250;
    const QString column = f.store.addNode(f.home, NodeType::column, {0, 0}, o);
    f.store.updateNodePosition(f.home, column, {100, 100});
    const QString columnBoard = f.node(column)->dataAs<ColumnData>()->boardId;
    o.width.reset();
    o.height.reset();
    for (int i = 0; i < 2; ++i)
        f.store.addNode(columnBoard, NodeType::text, {0, 0}, o);
    f.interaction->cardDrag().setRowsAbove([](const Node&, const QPointF&) { return 1; });
    CardDrag& drag = f.interaction->cardDrag();
    EXPECT_EQ(drag.columnTargetAt({150, 150}, NodeType::todo), (DropTarget{columnBoard, column, 1}));
    EXPECT_FALSE(drag.columnTargetAt({150, 150}, NodeType::shape).has_value());
    EXPECT_FALSE(drag.columnTargetAt({600, 500}, NodeType::todo).has_value());
    // Collapsed, the new card goes at the end.
    DataPatch collapse;
    collapse.collapsed = std::optional<bool>(true);
    f.store.updateNodeData(f.home, column, collapse);
    EXPECT_EQ(drag.columnTargetAt({150, 150}, std::nullopt), (DropTarget{columnBoard, column, 2}));
    // A board tile is no target for a new card.
    const QString tile = f.store.addNode(f.home, NodeType::board, {0, 0}, o);
    f.store.updateNodePosition(f.home, tile, {500, 400});
    EXPECT_FALSE(drag.columnTargetAt({520, 420}, NodeType::text).has_value());
}

TEST(CardDrag, LosingTheFocusMidDragEndsTheGesture)
{
    InteractionFixture f;
    const QString a = f.addCard({100, 100}, 100, 60);
    f.canvas->setFocus();
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, {150, 130});
    f.move({250, 230});
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f.canvas.get(), &out);
    EXPECT_FALSE(f.interaction->cardDrag().active());
    EXPECT_FALSE(f.store.history().gestureOpen());
    EXPECT_EQ(f.node(a)->position, (Point{200, 200}));
    f.store.undo();
    EXPECT_EQ(f.node(a)->position, (Point{100, 100}));
}

TEST(CardDrag, ASecondButtonEndsTheDragAndADoubleClickNeverStartsOne)
{
    InteractionFixture f;
    const QString a = f.addCard({100, 100}, 100, 60);
    f.canvas->setFocus();
    // A secondary press mid-drag: the drag ends where it was, as one undo step.
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, {150, 130});
    f.move({250, 230});
    QTest::mousePress(f.surface(), Qt::RightButton, Qt::NoModifier, {250, 230});
    EXPECT_FALSE(f.interaction->cardDrag().active());
    EXPECT_FALSE(f.store.history().gestureOpen());
    QTest::mouseRelease(f.surface(), Qt::RightButton, {}, {250, 230});
    QTest::mouseRelease(f.surface(), Qt::LeftButton, {}, {250, 230});
    EXPECT_EQ(f.node(a)->position, (Point{200, 200}));
    f.store.undo();
    EXPECT_EQ(f.node(a)->position, (Point{100, 100}));

    // The press of a double click opens the card; moving on from it drags nothing.
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, {150, 130});
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(150, 130),
                      f.surface()->mapToGlobal(QPointF(150, 130)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.surface(), &twice);
    f.move({250, 230});
    QTest::mouseRelease(f.surface(), Qt::LeftButton, {}, {250, 230});
    EXPECT_EQ(f.node(a)->position, (Point{100, 100}));
}
