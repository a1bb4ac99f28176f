#include "canvas/palette/tool_payload.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/drawing/drawing_input.h"
#include "cards/drawing/drawing_layer.h"
#include "cards/menu/card_menu.h"
#include "cards/shell/toolbar_kit.h"
#include "common/test_util.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QWheelEvent>

using namespace pinora;
using namespace pinora::test;

namespace {

bool crosshair(QWidget* w)
{
    return w->cursor().shape() == Qt::CrossCursor;
}

} // namespace

TEST(DrawingSurface, TheDrawToolClickedOrDroppedStartsDrawingModeAndMakesNoCard)
{
    DrawingFixture f;
    EXPECT_FALSE(f.bar().isVisible());
    EXPECT_TRUE(f.palette->isVisible());

    QTest::mouseClick(f.palette->toolButton(NodeType::drawing), Qt::LeftButton);
    EXPECT_TRUE(f.mode.active());
    EXPECT_TRUE(f.cards().empty());
    // The palette goes, the bar comes; the cards stop taking the pointer.
    EXPECT_FALSE(f.palette->isVisible());
    EXPECT_TRUE(f.bar().isVisible());
    EXPECT_TRUE(f.canvas->drawingMode());
    EXPECT_TRUE(f.surface->layer().isVisible());
    EXPECT_TRUE(crosshair(f.view()));

    QTest::mouseClick(f.bar().cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(f.mode.active());
    EXPECT_TRUE(f.palette->isVisible());
    EXPECT_FALSE(f.bar().isVisible());
    EXPECT_FALSE(f.canvas->drawingMode());

    std::unique_ptr<QMimeData> payload(makeToolPayload(NodeType::drawing));
    const QPoint at(500, 400);
    QDragEnterEvent enter(at, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.view(), &enter);
    QDropEvent drop(at, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.view(), &drop);
    EXPECT_TRUE(f.mode.active());
    EXPECT_TRUE(f.cards().empty());
}

TEST(DrawingSurface, TheBarCarriesItsControlsWithTheirNamesAndStates)
{
    DrawingFixture f;
    f.mode.start();
    DrawingBar& bar = f.bar();
    EXPECT_EQ(bar.accessibleName(), "Drawing");
    EXPECT_EQ(bar.penButton()->accessibleName(), "Pen");
    EXPECT_EQ(bar.eraserButton()->toolTip(), "Eraser");
    EXPECT_EQ(bar.colorPopover()->accessibleName(), "Pen colour");
    EXPECT_EQ(bar.widthPopover()->accessibleName(), "Pen width");
    EXPECT_EQ(bar.undoButton()->accessibleName(), "Undo");
    EXPECT_EQ(bar.undoButton()->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(bar.redoButton()->toolTip(), "Redo (Ctrl+Shift+Z)");
    EXPECT_EQ(bar.cancelButton()->text(), "Cancel");
    EXPECT_EQ(bar.saveButton()->text(), "Save");
    EXPECT_EQ(bar.colorWell()->accessibleName(), "Custom pen colour");
    ASSERT_EQ(bar.colorChooser()->swatches().size(), 9);
    EXPECT_EQ(bar.colorChooser()->swatches()[1]->accessibleName(), "Lavender pen");
    QStringList widths;
    for (QAbstractButton* b : bar.widthMenu()->buttons())
        widths << b->accessibleName();
    EXPECT_EQ(widths, (QStringList{"2 px", "4 px", "8 px", "14 px"}));

    // Centred 16 pixels above the bottom of the window.
    const QRect panel = bar.panelRect().translated(bar.pos());
    EXPECT_EQ(panel.bottom() + 1, f.window->height() - 16);
    EXPECT_LE(std::abs(panel.center().x() - f.window->width() / 2), 1);

    // Nothing drawn: no undo, no redo, no save; the pen is the current tool.
    EXPECT_FALSE(bar.undoButton()->isEnabled());
    EXPECT_FALSE(bar.redoButton()->isEnabled());
    EXPECT_FALSE(bar.saveButton()->isEnabled());
    EXPECT_TRUE(bar.penButton()->isChecked());
    f.stroke({{300, 300}, {340, 320}});
    EXPECT_TRUE(bar.undoButton()->isEnabled());
    EXPECT_TRUE(bar.saveButton()->isEnabled());
    QTest::mouseClick(bar.undoButton(), Qt::LeftButton);
    EXPECT_TRUE(f.mode.strokes().empty());
    EXPECT_TRUE(bar.redoButton()->isEnabled());

    // Picking a colour and a width sets them and closes the menu.
    bar.colorPopover()->open();
    QTest::mouseClick(bar.colorChooser()->swatches()[4], Qt::LeftButton);
    EXPECT_EQ(f.mode.color(), "#2f56b5");
    EXPECT_FALSE(bar.colorPopover()->isOpen());
    EXPECT_TRUE(bar.colorChooser()->swatches()[4]->isChecked());
    bar.widthPopover()->open();
    QTest::mouseClick(bar.widthMenu()->buttons()[3], Qt::LeftButton);
    EXPECT_EQ(f.mode.width(), 14);
    EXPECT_FALSE(bar.widthPopover()->isOpen());
    EXPECT_TRUE(bar.widthMenu()->buttons()[3]->isChecked());
}

TEST(DrawingSurface, APenStrokeSavedBecomesOneCardAtTheStrokeBoundsInOneUndoStep)
{
    DrawingFixture f;
    f.canvas->setLiveViewport({100, 50, 1});
    QTest::mouseClick(f.palette->toolButton(NodeType::drawing), Qt::LeftButton);
    f.stroke({{300, 250}, {320, 260}, {340, 280}, {360, 250}});
    ASSERT_EQ(f.mode.strokes().size(), 1u);
    // Canvas coordinates: the view point less the pan.
    EXPECT_EQ(f.mode.strokes()[0]->points, (std::vector<double>{200, 200, 220, 210, 240, 230, 260, 200}));
    EXPECT_TRUE(f.cards().empty());
    EXPECT_EQ(f.store.history().past().size(), 0u);

    QTest::mouseClick(f.bar().saveButton(), Qt::LeftButton);
    EXPECT_FALSE(f.mode.active());
    ASSERT_EQ(f.cards().size(), 1u);
    const NodePtr card = f.cards()[0];
    EXPECT_EQ(card->position, (Point{194, 194}));
    EXPECT_EQ(card->width, 72);
    EXPECT_EQ(card->height, 42);
    EXPECT_TRUE(card->selected);
    EXPECT_EQ(f.store.history().past().size(), 1u);
    EXPECT_TRUE(f.palette->isVisible());
    EXPECT_FALSE(crosshair(f.view()));
}

TEST(DrawingSurface, CardsIgnoreThePenAndNoSelectionRectangleIsDrawn)
{
    DrawingFixture f;
    DrawingData data;
    data.naturalWidth = 100;
    data.naturalHeight = 100;
    data.strokes = {makeStroke({10, 10, 90, 90}, 8)};
    const QString id = f.addDrawing({100, 100}, 100, 100, data);
    const size_t steps = f.store.history().past().size();
    f.mode.start();
    // Right across the card, from empty canvas to empty canvas.
    f.stroke({f.at({50, 50}), f.at({150, 150}), f.at({250, 260})});
    EXPECT_EQ(f.mode.strokes().size(), 1u);
    EXPECT_FALSE(f.node(id)->selected);
    EXPECT_EQ(f.node(id)->position, (Point{100, 100}));
    EXPECT_EQ(f.store.history().past().size(), steps);
}

TEST(DrawingSurface, PressesOnTheBarDrawNothingAndPanningAndZoomingStillWork)
{
    DrawingFixture f;
    f.mode.start();
    QTest::mousePress(&f.bar(), Qt::LeftButton, {}, f.bar().panelRect().center());
    QTest::mouseRelease(&f.bar(), Qt::LeftButton, {}, f.bar().panelRect().center());
    EXPECT_TRUE(f.mode.strokes().empty());
    EXPECT_TRUE(f.mode.active());

    // The middle button pans.
    f.stroke({{400, 300}, {420, 310}, {450, 340}}, Qt::MiddleButton);
    EXPECT_EQ(f.canvas->liveViewport().x, 50);
    EXPECT_EQ(f.canvas->liveViewport().y, 40);
    // Space with the left button pans too.
    f.canvas->setFocus();
    QTest::keyPress(f.canvas, Qt::Key_Space);
    f.stroke({{400, 300}, {410, 300}, {430, 300}});
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    EXPECT_EQ(f.canvas->liveViewport().x, 80);
    EXPECT_TRUE(f.mode.strokes().empty());
    EXPECT_TRUE(crosshair(f.view())); // back to the pen's pointer after the pan
    // Scrolling pans; Ctrl with the wheel zooms.
    QWheelEvent wheel(QPointF(500, 350), f.view()->mapToGlobal(QPointF(500, 350)), QPoint(0, 40),
                      QPoint(0, 0), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view(), &wheel);
    EXPECT_GT(f.canvas->liveViewport().zoom, 1);
    EXPECT_TRUE(f.mode.active());
}

TEST(DrawingSurface, PointsAtZoomTwoAreRecordedAtLeastThreeQuartersOfAUnitApart)
{
    DrawingFixture f;
    f.canvas->setLiveViewport({0, 0, 2});
    f.mode.start();
    QList<QPointF> path;
    for (int i = 0; i <= 60; ++i)
        path << QPointF(200 + i, 200 + (i % 3));
    f.stroke(path);
    ASSERT_EQ(f.mode.strokes().size(), 1u);
    const auto& pts = f.mode.strokes()[0]->points;
    EXPECT_EQ(pts[0], 100);
    EXPECT_LT(pts.size(), 2u * 61);
    EXPECT_GT(pts.size(), 2u * 10);
    for (size_t i = 2; i + 1 < pts.size(); i += 2)
        EXPECT_GE(std::hypot(pts[i] - pts[i - 2], pts[i + 1] - pts[i - 1]), 0.75) << i;
}

TEST(DrawingSurface, TheEraserRemovesTheStrokesItCrossesInOneStep)
{
    DrawingFixture f;
    f.mode.start();
    f.stroke({{200, 200}, {400, 200}});
    f.stroke({{200, 250}, {400, 250}});
    f.stroke({{200, 300}, {400, 300}});
    f.stroke({{600, 300}, {650, 300}});
    QTest::mouseClick(f.bar().eraserButton(), Qt::LeftButton);
    EXPECT_EQ(f.mode.tool(), DrawingTool::eraser);
    EXPECT_TRUE(f.bar().eraserButton()->isChecked());
    EXPECT_FALSE(crosshair(f.view()));
    EXPECT_EQ(f.view()->cursor().hotSpot(), QPoint(10, 10));

    QTest::mousePress(f.view(), Qt::LeftButton, {}, QPoint(300, 190));
    for (int y = 195; y <= 310; y += 5)
        f.move(QPointF(300, y));
    EXPECT_EQ(f.mode.erasing().size(), 3u); // shown faded while the gesture lasts
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, QPoint(300, 310));
    ASSERT_EQ(f.mode.strokes().size(), 1u);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.mode.strokes().size(), 4u);
}

TEST(DrawingSurface, KeysActOnTheSketchBeforeAnyOtherHandler)
{
    DrawingFixture f;
    // A board change first: the board's own undo would take it away.
    AddNodeOptions o;
    o.focus = false;
    f.store.addNode(f.home, NodeType::text, {700, 500}, o);
    ASSERT_EQ(f.store.history().past().size(), 1u);
    f.mode.start();
    f.stroke({{100, 100}, {150, 150}});
    f.stroke({{200, 100}, {250, 150}});

    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.mode.strokes().size(), 1u);
    EXPECT_EQ(f.cards().size(), 1u);
    EXPECT_EQ(f.store.history().past().size(), 1u);
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.mode.strokes().size(), 2u);
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier); // not ours
    EXPECT_EQ(f.mode.strokes().size(), 2u);

    // Escape with a popover of the bar open only closes the popover.
    f.bar().widthPopover()->open();
    QTest::keyClick(f.bar().widthPopover()->menu(), Qt::Key_Escape);
    EXPECT_FALSE(f.bar().widthPopover()->isOpen());
    EXPECT_TRUE(f.mode.active());

    // Enter saves.
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.mode.active());
    EXPECT_EQ(f.cards().size(), 2u);

    // Escape cancels; with nothing drawn Enter ends drawing mode and makes nothing.
    f.mode.start();
    f.stroke({{100, 400}, {150, 450}});
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.mode.active());
    f.mode.start();
    f.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(f.mode.active());
    EXPECT_EQ(f.cards().size(), 2u);
}

TEST(DrawingSurface, EscapeMidStrokeDropsTheStrokeAndTheGesture)
{
    DrawingFixture f;
    f.mode.start();
    QTest::mousePress(f.view(), Qt::LeftButton, {}, QPoint(100, 100));
    f.move(QPointF(150, 150));
    EXPECT_TRUE(f.mode.current().has_value());
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.mode.active());
    EXPECT_FALSE(f.surface->input().gestureActive());
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_TRUE(f.cards().empty());
    EXPECT_FALSE(f.mode.current().has_value());
}

TEST(DrawingSurface, LeavingTheBoardCancelsDrawingMode)
{
    DrawingFixture f;
    AddNodeOptions o;
    o.focus = false;
    f.store.addNode(f.home, NodeType::board, {700, 500}, o);
    const QString other = f.cards()[0]->dataAs<BoardData>()->boardId;
    f.mode.start();
    f.stroke({{100, 100}, {150, 150}});
    f.store.switchBoard(other);
    EXPECT_FALSE(f.mode.active());
    EXPECT_FALSE(f.canvas->drawingMode());
    EXPECT_FALSE(f.bar().isVisible());
    EXPECT_TRUE(f.palette->isVisible());
    f.store.switchBoard(f.home);
    EXPECT_EQ(f.cards().size(), 1u);
}

TEST(DrawingSurface, StartingTakesTheKeyboardFromAFieldAndKeepsEveryPointerSample)
{
    DrawingFixture f;
    AddNodeOptions o;
    o.focus = false;
    const QString tile = f.store.addNode(f.home, NodeType::board, {300, 300}, o);
    f.store.requestFocus(tile); // starts renaming the board tile
    ASSERT_TRUE(waitUntil([&] { return f.canvas->scene()->focusItem() != nullptr; }));
    const bool compressed = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);

    f.mode.start();
    EXPECT_EQ(f.canvas->scene()->focusItem(), nullptr);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    f.mode.cancel();
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), compressed);
}

TEST(DrawingSurface, TheCustomColorWellSetsThePenAsItChangesAndItsDialogKeepsItsKeys)
{
    DrawingFixture f;
    f.mode.start();
    f.stroke({{100, 100}, {150, 150}});
    f.bar().colorPopover()->open();
    QTest::mouseClick(f.bar().colorWell(), Qt::LeftButton);
    QPointer<QColorDialog> dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QColorDialog*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->window()->parentWidget(), f.window.get());
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(f.mode.color(), "#123456");
    // Escape and Enter in the dialog are the dialog's, not the sketch's.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(f.mode.active());
    EXPECT_EQ(f.mode.strokes().size(), 1u);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST(DrawingSurface, ALongStrokeShowsWholeWhileItIsDrawnAndAfter)
{
    DrawingFixture f;
    f.mode.start();
    QTest::mousePress(f.view(), Qt::LeftButton, {}, QPoint(100, 300));
    for (int x = 102; x <= 400; x += 2)
        f.move(QPointF(x, 300 + (x / 2) % 2));
    auto ink = [&](QPoint at) {
        const QImage image = f.view()->grab().toImage();
        const QColor c = image.pixelColor(at * image.devicePixelRatio());
        return c.red() < 90 && c.green() < 90 && c.blue() < 90;
    };
    ASSERT_GT(f.mode.current()->points.size() / 2, 2 * DrawingLayer::kPieceCurves);
    for (int x : {101, 150, 250, 350, 399})
        EXPECT_TRUE(ink({x, 300})) << x;
    EXPECT_FALSE(ink({250, 320}));
    QTest::mouseRelease(f.view(), Qt::LeftButton, {}, QPoint(400, 300));
    for (int x : {101, 250, 399})
        EXPECT_TRUE(ink({x, 300})) << x;
}
