#include "shape_fixture.h"

#include "cards/drawing/drawing_controls.h"
#include "cards/shape/shape_view.h"
#include "cards/shape/style_menus.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

const ShapeData& shapeOf(const NodePtr& n)
{
    return *n->dataAs<ShapeData>();
}

// A selected 160 x 80 shape at (100, 100) with the given fill and border.
struct ShapeCard : ShapeFixture {
    QString id;
    explicit ShapeCard(std::optional<QString> fill = QStringLiteral("#2b2a27"),
                       std::optional<QString> stroke = {})
    {
        DataPatch d;
        d.fill = fill;
        d.stroke = stroke;
        id = addSized(NodeType::shape, {100, 100}, 160, 80, d);
        select(id);
    }
    ShapeView* shape() const { return view<ShapeView>(id); }
};

} // namespace

TEST(ShapeCard, AShapeKeepsAFillOrABorder)
{
    struct Case {
        const char* name;
        std::optional<QString> fill, stroke;
        bool noFillEnabled, noBorderEnabled, widthEnabled;
    };
    const Case cases[] = {
        {"fill only", "#2b2a27", std::nullopt, false, true, false},
        {"border only", std::nullopt, "#2f56b5", true, false, true},
        {"both", "#ffffff", "#2f56b5", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeCard f(c.fill, c.stroke);
        ASSERT_TRUE(f.shape()->toolbar());
        ToolbarButton* noFill = f.shape()->fillPopover()->chooser()->noneButton();
        ToolbarButton* noBorder = f.shape()->borderPopover()->chooser()->noneButton();
        EXPECT_EQ(noFill->accessibleName(), QStringLiteral("No fill"));
        EXPECT_EQ(noBorder->accessibleName(), QStringLiteral("No border"));
        EXPECT_EQ(noFill->isEnabled(), c.noFillEnabled);
        EXPECT_EQ(noBorder->isEnabled(), c.noBorderEnabled);
        EXPECT_EQ(f.shape()->widthPopover()->isEnabled(), c.widthEnabled);
        // A disabled button does nothing when pressed.
        f.shape()->fillPopover()->open();
        QTest::mouseClick(noFill, Qt::LeftButton);
        EXPECT_EQ(shapeOf(f.node(f.id)).fill.has_value(), c.noFillEnabled ? false : c.fill.has_value());
        f.shape()->fillPopover()->close();
        f.shape()->borderPopover()->open();
        QTest::mouseClick(noBorder, Qt::LeftButton);
        const ShapeData& after = shapeOf(f.node(f.id));
        EXPECT_TRUE(after.fill || after.stroke);
    }
}

TEST(ShapeCard, ColorChoicesLeaveTheMenuOpenAndFollowTheData)
{
    ShapeCard f;
    ColorPopover* fill = f.shape()->fillPopover();
    EXPECT_EQ(fill->accessibleName(), QStringLiteral("Fill"));
    fill->open();
    const auto swatches = fill->chooser()->swatches();
    ASSERT_EQ(swatches.size(), 9);
    EXPECT_EQ(swatches[0]->accessibleName(), QStringLiteral("White fill"));
    QTest::mouseClick(swatches[4], Qt::LeftButton); // Blue
    EXPECT_EQ(shapeOf(f.node(f.id)).fill, QStringLiteral("#2f56b5"));
    EXPECT_TRUE(fill->isOpen());
    EXPECT_TRUE(swatches[4]->isChecked());

    // A border, then the fill can go; the shape keeps only its border.
    ColorPopover* border = f.shape()->borderPopover();
    border->open();
    EXPECT_EQ(border->chooser()->swatches()[0]->accessibleName(), QStringLiteral("Ink border"));
    QTest::mouseClick(border->chooser()->swatches()[6], Qt::LeftButton); // Teal
    EXPECT_EQ(shapeOf(f.node(f.id)).stroke, QStringLiteral("#5fc4b3"));
    EXPECT_TRUE(f.shape()->widthPopover()->isEnabled());
    EXPECT_TRUE(fill->chooser()->noneButton()->isEnabled());
    QTest::mouseClick(fill->chooser()->noneButton(), Qt::LeftButton);
    EXPECT_FALSE(shapeOf(f.node(f.id)).fill);
    EXPECT_TRUE(fill->chooser()->noneButton()->isActive());
    EXPECT_FALSE(border->chooser()->noneButton()->isEnabled());
}

TEST(ShapeCard, WidthAndShapeMenusCloseOnAPick)
{
    ShapeCard f(QStringLiteral("#ffffff"), QStringLiteral("#2b2a27"));
    ToolbarPopover* width = f.shape()->widthPopover();
    EXPECT_EQ(width->accessibleName(), QStringLiteral("Border width"));
    width->open();
    QTest::mouseClick(f.shape()->widthMenu()->buttons()[2], Qt::LeftButton); // 4 px
    EXPECT_EQ(shapeOf(f.node(f.id)).strokeWidth, 4);
    EXPECT_FALSE(width->isOpen());

    ToolbarPopover* kind = f.shape()->shapePopover();
    EXPECT_EQ(kind->accessibleName(), QStringLiteral("Shape"));
    QStringList names;
    for (ToolbarButton* b : f.shape()->shapeMenu()->buttons())
        names << b->accessibleName();
    EXPECT_EQ(names, (QStringList{"Square", "Rounded square", "Circle", "Triangle", "Diamond", "Star"}));
    EXPECT_TRUE(f.shape()->shapeMenu()->buttons()[0]->isActive());
    kind->open();
    QTest::mouseClick(f.shape()->shapeMenu()->buttons()[5], Qt::LeftButton);
    EXPECT_EQ(shapeOf(f.node(f.id)).shape, QStringLiteral("star"));
    EXPECT_FALSE(kind->isOpen());
    EXPECT_TRUE(f.shape()->shapeMenu()->buttons()[5]->isActive());
    EXPECT_FALSE(f.shape()->shapeMenu()->buttons()[0]->isActive());
}

TEST(ShapeCard, AHollowShapeIsGrabbedByItsBorderOnly)
{
    ShapeFixture f;
    AddNodeOptions o;
    o.width = 60;
    const QString note = f.add(NodeType::text, {150, 120}, o);
    DataPatch hollow;
    hollow.fill = std::optional<QString>();
    hollow.stroke = QStringLiteral("#2b2a27");
    const QString shape = f.addSized(NodeType::shape, {100, 100}, 160, 160, hollow);
    f.click({170, 130}); // inside the outline, on the note
    EXPECT_EQ(f.selected(), QStringList{note});
    f.click({230, 230}); // inside, on nothing
    EXPECT_TRUE(f.selected().isEmpty());
    f.click({104, 180}); // within the 12-unit band along the border
    EXPECT_EQ(f.selected(), QStringList{shape});
    // Filled, the whole figure takes the pointer: a circle, but not its box's corners.
    DataPatch circle;
    circle.shape = QStringLiteral("circle");
    const QString round = f.addSized(NodeType::shape, {400, 100}, 100, 100, circle);
    f.click({404, 104});
    EXPECT_TRUE(f.selected().isEmpty());
    f.click({450, 150});
    EXPECT_EQ(f.selected(), QStringList{round});
}

TEST(ShapeCard, CornersKeepTheAspectRatioWhileShiftIsHeld)
{
    struct Case {
        const char* name;
        QPointF from, to;
        Qt::KeyboardModifiers mods;
        Rect box;
    };
    const Case cases[] = {
        {"free corner", {260, 180}, {340, 180}, {}, {100, 100, 240, 80}},
        {"locked corner", {260, 180}, {340, 180}, Qt::ShiftModifier, {100, 100, 240, 120}},
        {"locked top-left", {100, 100}, {60, 100}, Qt::ShiftModifier, {60, 80, 200, 100}},
        {"side with Shift stays one-way", {260, 140}, {300, 140}, Qt::ShiftModifier, {100, 100, 200, 80}},
        {"side stops at 24", {100, 140}, {400, 140}, {}, {236, 100, 24, 80}},
        {"locked corner stops at 24 high", {260, 180}, {110, 110}, Qt::ShiftModifier, {100, 100, 48, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeCard f;
        ASSERT_TRUE(f.shape()->handles());
        f.dragCanvas(c.from, c.to, c.mods);
        const NodePtr n = f.node(f.id);
        EXPECT_EQ(n->position.x, c.box.x);
        EXPECT_EQ(n->position.y, c.box.y);
        EXPECT_EQ(*n->width, c.box.width);
        EXPECT_EQ(*n->height, c.box.height);
    }
}

TEST(ShapeCard, DeletingAShapeWhileItIsResizedClosesTheGesture)
{
    ShapeCard f;
    QTest::mousePress(f.surface(), Qt::LeftButton, {}, f.at({260, 180}));
    f.move({300, 200});
    EXPECT_TRUE(f.store.history().gestureOpen());
    f.store.deleteNodes(f.home, {f.id});
    QApplication::processEvents();
    QTest::mouseRelease(f.surface(), Qt::LeftButton, {}, f.at({300, 200}));
    EXPECT_FALSE(f.store.history().gestureOpen());
    // Undo brings the shape back at its size before the resize.
    f.store.undo();
    ASSERT_TRUE(f.node(f.id));
    EXPECT_EQ(*f.node(f.id)->width, 160);
}

TEST(ShapeCard, ShiftIsFollowedByKeysAsWellAsPointerMoves)
{
    ShapeCard f;
    QTest::keyPress(f.canvas.get(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(f.shape()->shiftHeld());
    QTest::keyRelease(f.canvas.get(), Qt::Key_Shift);
    EXPECT_FALSE(f.shape()->shiftHeld());
    f.move({50, 50}, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_TRUE(f.shape()->shiftHeld());
    // Unselected, it stops listening.
    f.store.selectNodes(f.home, {});
    QApplication::processEvents();
    EXPECT_FALSE(f.shape()->shiftHeld());
}
