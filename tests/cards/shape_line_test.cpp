#include "shape_fixture.h"

#include "cards/drawing/drawing_controls.h"
#include "cards/shape/line_end_handle.h"
#include "cards/shape/line_view.h"
#include "cards/shape/style_menus.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"

#include <gtest/gtest.h>

#include <QAccessible>

using namespace pinora;
using namespace pinora::test;

namespace {

const LineData& lineOf(const NodePtr& n)
{
    return *n->dataAs<LineData>();
}

// The default 264 x 24 line with its start at (100, 100) and its end at (340, 100), selected.
struct LineCard : ShapeFixture {
    QString id;
    LineCard()
    {
        id = addSized(NodeType::line, {88, 88});
        select(id);
    }
    LineView* line() const { return view<LineView>(id); }
    Rect box() const
    {
        const NodePtr n = node(id);
        return {n->position.x, n->position.y, *n->width, *n->height};
    }
};

} // namespace

TEST(LineCard, EndpointDragsRebuildTheBoxAsOneUndoStep)
{
    struct Case {
        const char* name;
        QPointF to;
        Qt::KeyboardModifiers mods;
        Rect box;
        const char* diagonal;
        const char* startCap;
        const char* endCap;
    };
    const Case cases[] = {
        // A horizontal line from (100, 100) to (300, 100).
        {"shorter", {300, 100}, {}, {88, 88, 224, 24}, "down", "none", "arrow"},
        // Past the start: the ends swap, and so do the caps, so the arrow stays under the pointer.
        {"swapped", {50, 150}, {}, {38, 88, 74, 74}, "up", "arrow", "none"},
        // 40 degrees from the fixed end at a distance of 200 snaps to 45 degrees: (241.5, 241.5)
        // rounds to (242, 242).
        {"snapped", {253, 229}, Qt::ShiftModifier, {88, 88, 166, 166}, "down", "none", "arrow"},
        // Closer than 16 to the start: the line stays as it was.
        {"too short", {110, 105}, {}, {88, 88, 264, 24}, "down", "none", "arrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCard f;
        ASSERT_TRUE(f.line());
        ASSERT_TRUE(f.line()->endHandle()->isVisible());
        const int undoBefore = int(f.store.history().past().size());
        // Straight to the point in one move.
        QTest::mousePress(f.surface(), Qt::LeftButton, c.mods, f.at({340, 100}));
        f.move(c.to, Qt::LeftButton, c.mods);
        QTest::mouseRelease(f.surface(), Qt::LeftButton, c.mods, f.at(c.to));
        const Rect box = f.box();
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
        const LineData& d = lineOf(f.node(f.id));
        EXPECT_EQ(d.diagonal, QString::fromLatin1(c.diagonal));
        EXPECT_EQ(d.startCap, QString::fromLatin1(c.startCap));
        EXPECT_EQ(d.endCap, QString::fromLatin1(c.endCap));
        // Neither a card drag nor a selection rectangle came of it.
        EXPECT_EQ(f.selected(), QStringList{f.id});
        const bool changed = c.box.width != 264 || c.box.height != 24;
        EXPECT_EQ(int(f.store.history().past().size()), undoBefore + (changed ? 1 : 0));
        if (changed) {
            f.store.undo();
            EXPECT_EQ(f.box().width, 264);
            EXPECT_EQ(f.box().x, 88);
        }
    }
}

TEST(LineCard, TheEndsAreSlidersOfTheSelectedLine)
{
    LineCard f;
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(f.line());
    ASSERT_TRUE(card);
    ASSERT_EQ(card->childCount(), 2);
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* end = card->child(i);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->role(), QAccessible::Slider);
        EXPECT_EQ(end->parent()->object(), f.line());
        EXPECT_EQ(card->indexOfChild(end), i);
        names << end->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Line start", "Line end"}));
    // The end's place on the screen is the handle's, at the right end of the line.
    const QRect end = card->child(1)->rect();
    EXPECT_TRUE(end.contains(f.surface()->mapToGlobal(f.at({340, 100}))));
    f.store.selectNodes(f.home, {});
    QApplication::processEvents();
    EXPECT_EQ(card->childCount(), 0);
}

TEST(LineCard, AfterTheEndsSwapTheDragGoesOnWithTheEndUnderThePointer)
{
    LineCard f;
    // Over the start, on below it, then back to the right: one continuous drag.
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, f.at({340, 100}));
    f.move({200, 100});
    f.move({60, 100}); // swapped: the pointer now holds the start
    f.move({60, 200});
    QTest::mouseRelease(f.surface(), Qt::LeftButton, {}, f.at({60, 200}));
    const auto [start, end] = lineEnds(*f.node(f.id));
    EXPECT_EQ(start.x, 60);
    EXPECT_EQ(start.y, 200);
    EXPECT_EQ(end.x, 100);
    EXPECT_EQ(end.y, 100);
    EXPECT_EQ(lineOf(f.node(f.id)).startCap, QStringLiteral("arrow"));
    EXPECT_FALSE(f.line()->startHandle()->dragging());
    EXPECT_FALSE(f.line()->endHandle()->dragging());
}

TEST(LineCard, ADeletedLineIgnoresTheRestOfItsEndpointDrag)
{
    LineCard f;
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, f.at({340, 100}));
    f.move({300, 100});
    f.store.deleteNodes(f.home, {f.id});
    f.move({250, 150});
    QTest::mouseRelease(f.surface(), Qt::LeftButton, {}, f.at({250, 150}));
    EXPECT_FALSE(f.node(f.id));
    // The gesture closed even though the handle went with its card.
    EXPECT_FALSE(f.store.history().gestureOpen());
    f.store.undo();
    ASSERT_TRUE(f.node(f.id));
}

TEST(LineCard, OnlyABandAlongTheStrokeTakesThePointer)
{
    ShapeFixture f;
    // A diagonal line from (100, 100) to (300, 300) over a shape in its empty corner.
    const QString shape = f.addSized(NodeType::shape, {230, 110}, 60, 60);
    DataPatch down;
    down.diagonal = QStringLiteral("down");
    const QString line = f.addSized(NodeType::line, {88, 88}, 224, 224, down);
    f.click({250, 130}); // inside the line's box, far from the stroke
    EXPECT_EQ(f.selected(), QStringList{shape});
    f.click({203, 197}); // 4.2 units off the stroke
    EXPECT_EQ(f.selected(), QStringList{line});
    f.click({100, 300});
    EXPECT_TRUE(f.selected().isEmpty());
    // A line has no resize handles, only its two ends.
    for (QGraphicsItem* child : f.view<LineView>(line)->childItems())
        EXPECT_FALSE(dynamic_cast<ResizeHandles*>(child));
}

TEST(LineCard, LineStyleToolbar)
{
    LineCard f;
    CardToolbar* bar = f.line()->toolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Line style"));
    EXPECT_TRUE(f.canvas->isToolbarShown(bar));

    // Colour: the ink-first swatches, named with the role word.
    ASSERT_EQ(f.line()->swatches().size(), 8);
    EXPECT_EQ(f.line()->swatches()[0]->accessibleName(), QStringLiteral("Ink line"));
    EXPECT_TRUE(f.line()->swatches()[0]->isChecked());
    QTest::mouseClick(f.line()->swatches()[5], Qt::LeftButton);
    EXPECT_EQ(lineOf(f.node(f.id)).stroke, QStringLiteral("#f28b82"));
    EXPECT_TRUE(f.line()->swatches()[5]->isChecked());

    // Width: picking closes the menu.
    ToolbarPopover* width = f.line()->widthPopover();
    EXPECT_EQ(width->accessibleName(), QStringLiteral("Line width"));
    width->open();
    const auto widths = f.line()->widthMenu()->buttons();
    ASSERT_EQ(widths.size(), 4);
    EXPECT_EQ(widths[3]->accessibleName(), QStringLiteral("8 px"));
    QTest::mouseClick(widths[3], Qt::LeftButton);
    EXPECT_EQ(lineOf(f.node(f.id)).strokeWidth, 8);
    EXPECT_FALSE(width->isOpen());
    EXPECT_TRUE(f.line()->widthMenu()->buttons()[3]->isChecked());

    // Dashed flips, and the button says what it will do next.
    ToolbarButton* dash = f.line()->dashButton();
    EXPECT_EQ(dash->accessibleName(), QStringLiteral("Dashed line"));
    EXPECT_FALSE(dash->isActive());
    QTest::mouseClick(dash, Qt::LeftButton);
    EXPECT_TRUE(lineOf(f.node(f.id)).dashed);
    EXPECT_EQ(dash->accessibleName(), QStringLiteral("Solid line"));
    EXPECT_EQ(dash->toolTip(), QStringLiteral("Solid line"));
    EXPECT_TRUE(dash->isActive());
    QTest::mouseClick(dash, Qt::LeftButton);
    EXPECT_FALSE(lineOf(f.node(f.id)).dashed);

    // Caps, each end its own menu.
    EXPECT_EQ(f.line()->startCapPopover()->accessibleName(), QStringLiteral("Start cap"));
    EXPECT_EQ(f.line()->endCapPopover()->accessibleName(), QStringLiteral("End cap"));
    QStringList names;
    for (QAbstractButton* b : f.line()->startCapMenu()->buttons())
        names << b->accessibleName();
    EXPECT_EQ(names, (QStringList{"None start cap", "Arrow start cap", "Open arrow start cap",
                                  "Dot start cap", "Bar start cap"}));
    EXPECT_TRUE(f.line()->endCapMenu()->buttons()[1]->isChecked()); // arrow
    f.line()->startCapPopover()->open();
    QTest::mouseClick(f.line()->startCapMenu()->buttons()[3], Qt::LeftButton);
    EXPECT_EQ(lineOf(f.node(f.id)).startCap, QStringLiteral("dot"));
    EXPECT_EQ(lineOf(f.node(f.id)).endCap, QStringLiteral("arrow"));
    EXPECT_FALSE(f.line()->startCapPopover()->isOpen());
}

TEST(LineCard, ShiftSnapsTheDirectionToMultiplesOf45Degrees)
{
    struct Case {
        QPointF pointer;
        bool snap;
        QPointF expected;
    };
    const Case cases[] = {
        {{100 + 153.21, 100 + 128.56}, true, {241, 241}}, // 40 degrees, distance 200
        {{100 + 200, 100 + 10}, true, {300, 100}},
        {{100 - 10, 100 - 200}, true, {100, -100}},
        {{100.4, 99.5}, false, {100, 100}}, // without Shift only rounded
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineEndTarget({100, 100}, c.pointer, c.snap), c.expected)
            << c.pointer.x() << "," << c.pointer.y();
}
