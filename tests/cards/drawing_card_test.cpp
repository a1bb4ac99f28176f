#include "canvas/canvas_view.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "common/test_util.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace pinora;
using namespace pinora::test;

namespace {

const QColor kCoral(0xf2, 0x8b, 0x82);

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// A drawing twice its natural size: a horizontal coral stroke 6 wide across the middle of a
// 100 x 50 natural box, and a coral dot 10 wide near its corner.
struct ScaledCard : DrawingFixture {
    QString id;
    ScaledCard()
    {
        DrawingData data;
        data.naturalWidth = 100;
        data.naturalHeight = 50;
        data.strokes = {makeStroke({10, 25, 90, 25}, 6, "#f28b82"), makeStroke({85, 8}, 10, "#f28b82")};
        id = addDrawing({100, 100}, 200, 100, data);
        QApplication::processEvents();
    }
    DrawingView* card() const { return static_cast<DrawingView*>(canvas->cardView(id)); }
    QImage grab() const { return view()->grab().toImage(); }
    QColor pixel(QPointF canvasPoint) const
    {
        const QImage image = grab();
        const QPoint p = at(canvasPoint) * image.devicePixelRatio();
        return image.pixelColor(p);
    }
};

} // namespace

TEST(DrawingCard, StrokesAreStretchedToTheCardWithTheirWidthsAndDots)
{
    ScaledCard f;
    ASSERT_TRUE(f.card());
    // The stroke runs at y = 100 + 25 x 2 and is 12 wide on screen.
    EXPECT_TRUE(near(f.pixel({200, 150}), kCoral));
    EXPECT_TRUE(near(f.pixel({200, 155}), kCoral));
    EXPECT_FALSE(near(f.pixel({200, 159}), kCoral));
    // The single point is a round dot 20 wide at (270, 116).
    EXPECT_TRUE(near(f.pixel({270, 116}), kCoral));
    EXPECT_TRUE(near(f.pixel({270, 124}), kCoral));
    EXPECT_FALSE(near(f.pixel({270, 130}), kCoral));
    // The rest of the box is empty.
    EXPECT_FALSE(near(f.pixel({140, 120}), kCoral));
}

TEST(DrawingCard, OnlyTheStrokesTakeThePointer)
{
    ScaledCard f;
    // A note under the empty part of the drawing gets the click there.
    AddNodeOptions o;
    o.focus = false;
    o.width = 60;
    const QString note = f.store.addNode(f.home, NodeType::text, {0, 0}, o);
    f.store.updateNodePosition(f.home, note, {110, 105});
    f.store.reorderNodes(f.home, {note}, StackEnd::back);
    f.store.selectNodes(f.home, {});
    QApplication::processEvents();

    QTest::mouseClick(f.view(), Qt::LeftButton, {}, f.at({130, 120}));
    EXPECT_FALSE(f.node(f.id)->selected);
    EXPECT_TRUE(f.node(note)->selected);
    // Within 12 units beyond the stroke's edge counts as the stroke.
    QTest::mouseClick(f.view(), Qt::LeftButton, {}, f.at({200, 150 + 6 + 11}));
    EXPECT_TRUE(f.node(f.id)->selected);
    EXPECT_FALSE(f.node(note)->selected);
    QTest::mouseClick(f.view(), Qt::LeftButton, {}, f.at({200, 150 + 6 + 14}));
    EXPECT_FALSE(f.node(f.id)->selected);
}

TEST(DrawingCard, ADoubleClickOrAnEditRequestOpensTheCardInDrawingMode)
{
    ScaledCard f;
    // As the system reports a double click: press, release, double click, release.
    const QPoint on = f.at({200, 150});
    QTest::mouseClick(f.view(), Qt::LeftButton, {}, on);
    QMouseEvent twice(QEvent::MouseButtonDblClick, on, f.view()->mapToGlobal(on), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(f.view(), &twice);
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, on);
    ASSERT_TRUE(f.mode.active());
    ASSERT_TRUE(f.mode.editing());
    EXPECT_EQ(f.mode.editing()->nodeId, f.id);
    EXPECT_EQ(f.mode.strokes().size(), 2u);
    // Only the editable copy shows: the card keeps its place but is hidden.
    EXPECT_FALSE(f.card()->isVisible());
    EXPECT_TRUE(f.card()->hiddenForEditing());
    EXPECT_TRUE(f.bar().saveButton()->isEnabled());
    f.mode.cancel();
    EXPECT_TRUE(f.card()->isVisible());
    EXPECT_EQ(f.cards().size(), 1u);

    // Enter on the selected card asks it to edit through the store's focus request.
    f.store.selectNodes(f.home, {f.id});
    f.store.requestFocus(f.id);
    ASSERT_TRUE(waitUntil([&] { return f.mode.active(); }));
    EXPECT_FALSE(f.store.state().focusNodeId.has_value());
    EXPECT_FALSE(f.node(f.id)->selected);
    // Saving without changes keeps the strokes where they were, now at their shown size.
    f.mode.save();
    const auto* data = f.node(f.id)->dataAs<DrawingData>();
    EXPECT_EQ(data->strokes[0].width, 12);
    EXPECT_EQ(data->naturalWidth, f.node(f.id)->width);
    EXPECT_TRUE(f.node(f.id)->selected);
}

TEST(DrawingCard, CornerHandlesKeepTheAspectRatioAndTheMinimumInOneStep)
{
    ScaledCard f;
    f.store.selectNodes(f.home, {f.id});
    QApplication::processEvents();
    ResizeHandles* handles = f.card()->handles();
    ASSERT_TRUE(handles);
    ASSERT_TRUE(handles->isVisible());
    QPointF corner;
    for (const auto& h : handles->handles())
        if (h.edges == (ResizeHandles::Right | ResizeHandles::Bottom))
            corner = h.rect.center();
    EXPECT_EQ(handles->handles().size(), 4u); // corners only
    const size_t before = f.store.history().past().size();

    const QPoint from = f.at(QPointF(100, 100) + corner);
    QTest::mousePress(f.view(), Qt::LeftButton, {}, from);
    f.move(from + QPointF(100, 10));
    f.move(from + QPointF(200, 10));
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, (from + QPointF(200, 10)).toPoint());
    NodePtr card = f.node(f.id);
    EXPECT_EQ(card->width, 400);
    EXPECT_EQ(card->height, 200);
    EXPECT_EQ(card->position, (Point{100, 100}));
    EXPECT_EQ(f.store.history().past().size(), before + 1);

    // Dragged far past the opposite corner: the short side stops at 24.
    QApplication::processEvents();
    QPointF topLeft;
    for (const auto& h : f.card()->handles()->handles())
        if (h.edges == (ResizeHandles::Left | ResizeHandles::Top))
            topLeft = h.rect.center();
    const QPoint grip = f.at(QPointF(100, 100) + topLeft);
    QTest::mousePress(f.view(), Qt::LeftButton, {}, grip);
    f.move(grip + QPointF(600, 600));
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, (grip + QPointF(600, 600)).toPoint());
    card = f.node(f.id);
    EXPECT_EQ(card->height, 24);
    EXPECT_EQ(card->width, 48);
    // The bottom-right corner stayed put.
    EXPECT_EQ(card->position.x + 48, 500);
    EXPECT_EQ(card->position.y + 24, 300);
}

TEST(DrawingCard, TheStyleToolbarRecolorsEveryStroke)
{
    ScaledCard f;
    f.store.selectNodes(f.home, {f.id});
    QApplication::processEvents();
    CardToolbar* bar = f.card()->toolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), "Drawing style");
    EXPECT_TRUE(f.canvas->isToolbarShown(bar));
    const QList<ColorSwatch*> swatches = f.card()->swatches();
    ASSERT_EQ(swatches.size(), 9);
    EXPECT_EQ(swatches.first()->y(), swatches.last()->y()); // one row
    // The shared colour is pressed (Coral, compared without case).
    for (ColorSwatch* s : swatches)
        EXPECT_EQ(s->isChecked(), s->value() == "#f28b82") << s->accessibleName().toStdString();
    EXPECT_EQ(f.card()->colorWell()->accessibleName(), "Custom pen colour");

    const size_t before = f.store.history().past().size();
    QTest::mouseClick(swatches[6], Qt::LeftButton); // Teal
    const auto* data = f.node(f.id)->dataAs<DrawingData>();
    for (const Stroke& s : data->strokes)
        EXPECT_EQ(s.color, "#5fc4b3");
    EXPECT_EQ(f.store.history().past().size(), before + 1);
    EXPECT_TRUE(swatches[6]->isChecked());

    // Strokes of different colours press nothing.
    DataPatch patch;
    patch.strokes = std::vector<Stroke>{makeStroke({0, 0}, 4, "#ffffff"), makeStroke({5, 5}, 4, "#2b2a27")};
    f.store.updateNodeData(f.home, f.id, patch);
    for (ColorSwatch* s : swatches)
        EXPECT_FALSE(s->isChecked());

    // Drawing mode hides the toolbar.
    f.mode.start();
    EXPECT_FALSE(f.canvas->isToolbarShown(bar));
}
