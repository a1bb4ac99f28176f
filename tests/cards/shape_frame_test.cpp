#include "shape_fixture.h"

#include "cards/shape/frame_outline.h"
#include "cards/shape/frame_view.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

QPointF pointOf(const QPainterPath& path, int index)
{
    const QPainterPath::Element e = path.elementAt(index);
    return {e.x, e.y};
}

// A 480 x 320 frame at (100, 100) with a note inside it, nothing selected.
struct FramedNote : ShapeFixture {
    QString frame = addSized(NodeType::frame, {100, 100});
    QString note;
    FramedNote()
    {
        AddNodeOptions o;
        o.width = 120;
        note = add(NodeType::text, {300, 200}, o);
        QApplication::processEvents();
    }
    FrameView* view() const { return ShapeFixture::view<FrameView>(frame); }
};

} // namespace

TEST(FrameOutline, IsSeededByTheCardId)
{
    // Worked out independently for the id "frame-1" in a 480 x 320 box.
    EXPECT_EQ(frameSeed(QStringLiteral("frame-1")), 3027953568u);
    const auto sides = frameOutline(QStringLiteral("frame-1"), 480, 320);
    EXPECT_EQ(pointOf(sides[0], 0), QPointF(-4.6, 0.5));
    // The first quadratic segment of the top ends at (92.8, -1.6) (a cubic in the path: three
    // elements after the move).
    EXPECT_EQ(pointOf(sides[0], 3), QPointF(92.8, -1.6));
    EXPECT_EQ(pointOf(sides[3], sides[3].elementCount() - 1), QPointF(0.5, -1.6));
    // Five segments along 480, four along 320.
    EXPECT_EQ(sides[0].elementCount(), 1 + 5 * 3);
    EXPECT_EQ(sides[1].elementCount(), 1 + 4 * 3);

    // The same frame draws the same every time; another id of the same size differs.
    const auto again = frameOutline(QStringLiteral("frame-1"), 480, 320);
    const auto other = frameOutline(QStringLiteral("frame-2"), 480, 320);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sides[size_t(i)], again[size_t(i)]);
        EXPECT_NE(sides[size_t(i)], other[size_t(i)]);
    }
    // An id whose hash is 0 still gets a working generator.
    Mulberry32 zero(0), one(1);
    EXPECT_NE(zero.next(), 0.0);
}

TEST(FrameCard, OnlyTheEdgeBandsTakeThePointer)
{
    struct Case {
        const char* name;
        QPointF at;
        bool frame; // else nothing, or the note where it lies
    };
    const Case cases[] = {
        {"inside, away from the edges", {200, 350}, false},
        {"on the note inside", {320, 215}, false},
        {"on the left edge", {100, 250}, true},
        {"inside the band", {105, 250}, true},
        {"outside the box, inside the band", {95, 250}, true},
        {"past a corner by 5", {95, 95}, true},
        {"just inside the band", {107.5, 250}, false},
        {"just outside the band", {92, 250}, false},
        {"on the bottom edge", {300, 423}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedNote f;
        f.click(c.at);
        if (c.frame)
            EXPECT_EQ(f.selected(), QStringList{f.frame});
        else
            EXPECT_FALSE(f.selected().contains(f.frame));
    }
    FramedNote f;
    f.click({320, 215});
    EXPECT_EQ(f.selected(), QStringList{f.note});
}

TEST(FrameCard, ADragInsideDrawsASelectionRectangleAndLeavesTheFrameWhereItIs)
{
    FramedNote f;
    f.dragCanvas({280, 180}, {460, 260});
    EXPECT_TRUE(f.selected().contains(f.note));
    EXPECT_FALSE(f.selected().contains(f.frame));
    EXPECT_EQ(f.node(f.frame)->position, (Point{100, 100}));
    // A drag on its edge moves it.
    f.dragCanvas({100, 250}, {140, 270});
    EXPECT_EQ(f.node(f.frame)->position.x, 140);
}

TEST(FrameCard, TheStrokeThickensOverTheEdgesAndWhileSelected)
{
    FramedNote f;
    EXPECT_TRUE(waitUntil([&] { return f.view()->strokeWidth() == FrameView::kStroke; }, 1000));
    f.move({100, 250}, Qt::NoButton);
    EXPECT_TRUE(f.view()->edgeHovered());
    EXPECT_TRUE(waitUntil([&] { return f.view()->strokeWidth() == FrameView::kStrokeRaised; }, 1000));
    f.move({200, 250}, Qt::NoButton);
    EXPECT_FALSE(f.view()->edgeHovered());
    EXPECT_TRUE(waitUntil([&] { return f.view()->strokeWidth() == FrameView::kStroke; }, 1000));
    f.select(f.frame);
    EXPECT_TRUE(waitUntil([&] { return f.view()->strokeWidth() == FrameView::kStrokeRaised; }, 1000));
}

TEST(FrameCard, StyleToolbarAndResize)
{
    FramedNote f;
    f.select(f.frame);
    CardToolbar* bar = f.view()->toolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Frame style"));
    EXPECT_TRUE(f.canvas->isToolbarShown(bar));
    ASSERT_EQ(f.view()->swatches().size(), 8);
    EXPECT_EQ(f.view()->swatches()[1]->accessibleName(), QStringLiteral("Lavender stroke"));
    QTest::mouseClick(f.view()->swatches()[1], Qt::LeftButton);
    EXPECT_EQ(f.node(f.frame)->dataAs<FrameData>()->color, QStringLiteral("#a97cf6"));
    EXPECT_TRUE(f.view()->swatches()[1]->isChecked());
    EXPECT_FALSE(f.view()->swatches()[0]->isChecked());

    // Corner and side handles; the box stops at 48 x 48 and keeps no aspect ratio.
    ASSERT_TRUE(f.view()->handles());
    EXPECT_EQ(f.view()->handles()->handles().size(), 8u);
    f.dragCanvas({580, 420}, {100, 430});
    EXPECT_EQ(*f.node(f.frame)->width, 48);
    EXPECT_EQ(*f.node(f.frame)->height, 330);
    f.store.undo();
    EXPECT_EQ(*f.node(f.frame)->width, 480);
}
