#include "image_fixture.h"

#include "canvas/selection/keyboard_shortcuts.h"
#include "canvas/selection/style_clipboard.h"
#include "cards/image/image_geometry.h"
#include "cards/shell/resize_handles.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

QStringList labelsOf(CardToolbar* bar)
{
    QStringList labels;
    for (auto* b : bar->findChildren<QAbstractButton*>())
        labels << b->accessibleName();
    return labels;
}

Point centerOf(const Node& n)
{
    return {n.position.x + *n.width / 2, n.position.y + *n.height / 2};
}

// Drags a crop grip (or the rectangle) by a distance in canvas units.
void dragGrip(ImageFixture& f, const QString& id, CropGrip grip, QPointF by)
{
    CropEditor* editor = f.image(id)->cropEditor();
    const QPoint from = f.cardPoint(id, editor->gripRect(grip).center());
    const QPoint to = f.cardPoint(id, editor->gripRect(grip).center() + by);
    f.press(from);
    f.glide(from, to);
    f.release(to);
}

} // namespace

TEST(ImageEdits, ToolbarTurnsFlipsAndHides)
{
    ImageFixture f;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 320, 160);
    ASSERT_TRUE(f.ready(id));
    f.select(id);
    ImageView* view = f.image(id);
    ASSERT_TRUE(view->toolbar());
    EXPECT_TRUE(f.canvas->isToolbarShown(view->toolbar()));
    EXPECT_EQ(view->toolbar()->accessibleName(), "Image edits");
    EXPECT_EQ(labelsOf(view->toolbar()), QStringList({"Crop", "Rotate left", "Rotate right",
                                                      "Flip horizontal", "Flip vertical", "Hide"}));
    ASSERT_TRUE(view->handles());
    EXPECT_TRUE(view->handles()->isVisible());

    // Four turns to the right come back to the start, the centre never moving.
    const Point center = centerOf(*f.node(id));
    for (int i = 1; i <= 4; ++i) {
        f.clickButton(view->toolbarButton("Rotate right"));
        EXPECT_EQ(centerOf(*f.node(id)).x, center.x);
        EXPECT_EQ(centerOf(*f.node(id)).y, center.y);
        EXPECT_EQ(*f.node(id)->width, i % 2 ? 160 : 320);
    }
    EXPECT_FALSE(f.dataOf(id).rotation.has_value());

    // Turned a quarter, a horizontal flip mirrors the stored picture top to bottom.
    f.clickButton(view->toolbarButton("Rotate left"));
    EXPECT_EQ(f.dataOf(id).rotation, 270);
    f.clickButton(view->toolbarButton("Flip horizontal"));
    EXPECT_EQ(f.dataOf(id).flipV, true);
    EXPECT_FALSE(f.dataOf(id).flipH.value_or(false));
    f.clickButton(view->toolbarButton("Rotate right"));
    f.clickButton(view->toolbarButton("Flip horizontal"));
    EXPECT_EQ(f.dataOf(id).flipH, true);

    // Hide: the label becomes Show and the reveal button appears.
    f.clickButton(view->toolbarButton("Hide"));
    EXPECT_TRUE(f.dataOf(id).hidden);
    ASSERT_TRUE(view->toolbarButton("Show"));
    EXPECT_TRUE(view->revealProxy()->isVisible());
    EXPECT_EQ(view->revealButton()->accessibleName(), "Hidden picture. Click to show");
    EXPECT_EQ(view->revealButton()->toolTip(), "Hidden. Click to show");
    EXPECT_EQ(view->accessibleName(), "Hidden image");
    // Assistive technology finds the reveal button as a part of the card.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->childCount(), 1);
    QAccessibleInterface* reveal = card->child(0);
    EXPECT_EQ(reveal->role(), QAccessible::Button);
    EXPECT_EQ(reveal->text(QAccessible::Name), "Hidden picture. Click to show");
    EXPECT_EQ(reveal->parent(), card);
    EXPECT_TRUE(card->rect().contains(reveal->rect()));
    // Its press action shows the picture; Show and Hide then trade places again.
    ASSERT_TRUE(reveal->actionInterface());
    reveal->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(f.dataOf(id).hidden);
    EXPECT_FALSE(view->revealProxy()->isVisible());
    EXPECT_TRUE(view->toolbarButton("Hide"));
}

TEST(ImageEdits, OneClickOnTheRevealButtonShowsThePictureWithoutMovingIt)
{
    ImageFixture f;
    DataPatch hidden;
    hidden.hidden = true;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 320, 160, hidden);
    ASSERT_TRUE(f.ready(id));
    ImageView* view = f.image(id);
    ASSERT_TRUE(view->revealProxy()->isVisible());
    // The button sits 8 units in from the top-right corner.
    const QRectF button = view->revealProxy()->mapRectToParent(view->revealProxy()->boundingRect());
    EXPECT_NEAR(button.right() - RevealButton::kShadowRoom, 320 - 8, 0.5);
    EXPECT_NEAR(button.top() + RevealButton::kShadowRoom, 8, 0.5);
    const Point before = f.node(id)->position;
    const QPoint p = f.proxyPoint(view->revealProxy());
    f.press(p);
    f.glide(p, p + QPoint(30, 20));
    f.release(p + QPoint(30, 20));
    // A press that wanders off the button is no click, and never a card drag.
    EXPECT_EQ(f.node(id)->position, before);
    QTest::mouseClick(f.surface(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(f.dataOf(id).hidden);
    EXPECT_EQ(f.node(id)->position, before);
}

TEST(ImageEdits, ResizeHandlesKeepTheProportions)
{
    ImageFixture f;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 320, 160);
    f.select(id);
    ResizeHandles* handles = f.image(id)->handles();
    ASSERT_TRUE(handles);
    const size_t steps = f.undoSteps();
    auto handlePoint = [&](int edges) {
        for (const auto& h : handles->handles())
            if (h.edges == edges)
                return f.cardPoint(id, h.rect.center());
        return QPoint();
    };
    // The right edge 80 wider: the height follows.
    QPoint from = handlePoint(ResizeHandles::Right);
    f.drag(from, from + f.at({80, 0}) - f.at({0, 0}));
    EXPECT_EQ(*f.node(id)->width, 400);
    EXPECT_EQ(*f.node(id)->height, 200);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    // Dragged far inwards from the bottom-right corner: no smaller than 48 x 24.
    from = handlePoint(ResizeHandles::Right | ResizeHandles::Bottom);
    f.drag(from, from - (f.at({800, 800}) - f.at({0, 0})));
    EXPECT_EQ(*f.node(id)->width, 48);
    EXPECT_EQ(*f.node(id)->height, 24);
    EXPECT_EQ(f.node(id)->position, (Point{100, 100}));
}

TEST(ImageEdits, CropDoneWithoutChangeStoresNothing)
{
    ImageFixture f;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 320, 160);
    ASSERT_TRUE(f.ready(id));
    f.select(id);
    ImageView* view = f.image(id);
    const size_t steps = f.undoSteps();
    const NodePtr before = f.node(id);
    f.clickButton(view->toolbarButton("Crop"));
    ASSERT_TRUE(view->cropEditor());
    ASSERT_TRUE(view->cropToolbar());
    EXPECT_EQ(labelsOf(view->cropToolbar()), QStringList({"Reset", "Cancel", "Done"}));
    EXPECT_TRUE(f.canvas->isToolbarShown(view->cropToolbar()));
    EXPECT_FALSE(f.canvas->isToolbarShown(view->toolbar()));
    EXPECT_FALSE(view->handles()->isVisible());
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(0, 0, 320, 160));
    f.clickButton(view->cropToolbar()->findChildren<QAbstractButton*>().last());
    EXPECT_FALSE(view->cropEditor());
    EXPECT_EQ(f.node(id), before);
    EXPECT_EQ(f.undoSteps(), steps);
    EXPECT_TRUE(f.canvas->isToolbarShown(view->toolbar()));
}

TEST(ImageEdits, CroppingKeepsTheKeptPartInPlace)
{
    ImageFixture f;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 400, 200);
    ASSERT_TRUE(f.ready(id));
    f.select(id);
    ImageView* view = f.image(id);
    view->openCropEditor();
    ASSERT_TRUE(view->cropEditor());
    // The left grip dragged far right stops 16 short of the right edge.
    dragGrip(f, id, CropGrip::w, {1000, 0});
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(384, 0, 16, 200));
    // Back to half, and the top edge down by 50.
    view->cropEditor()->setCropRect(QRectF(200, 0, 200, 200));
    dragGrip(f, id, CropGrip::n, {0, 50});
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(200, 50, 200, 150));
    // A press inside the editor neither pans nor drags the card.
    const Viewport viewport = f.canvas->liveViewport();
    dragGrip(f, id, CropGrip::move, {-1000, 0});
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(0, 50, 200, 150));
    EXPECT_EQ(f.canvas->liveViewport().x, viewport.x);
    view->cropEditor()->setCropRect(QRectF(200, 50, 200, 150));
    const size_t steps = f.undoSteps();
    QTest::keyClick(f.canvas.get(), Qt::Key_Return);
    EXPECT_FALSE(view->cropEditor());
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_EQ(f.dataOf(id).crop, (Crop{0.5, 0.25, 0.5, 0.75}));
    EXPECT_EQ(f.node(id)->position, (Point{300, 150}));
    EXPECT_EQ(*f.node(id)->width, 200);
    EXPECT_EQ(*f.node(id)->height, 150);

    // Reopened, the editor shows the same rectangle; Reset then Done brings the whole picture
    // back around the kept part.
    view->openCropEditor();
    ASSERT_TRUE(view->cropEditor());
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(200, 50, 200, 150));
    view->resetCrop();
    EXPECT_TRUE(view->cropEditor());
    view->applyCrop();
    EXPECT_EQ(f.dataOf(id).crop, (Crop{0, 0, 1, 1}));
    EXPECT_EQ(f.node(id)->position, (Point{100, 100}));
    EXPECT_EQ(*f.node(id)->width, 400);
    EXPECT_EQ(*f.node(id)->height, 200);
}

TEST(ImageEdits, CropOfATurnedPictureIsStoredInItsOwnFrame)
{
    ImageFixture f;
    DataPatch turned;
    turned.rotation = std::optional<double>(90);
    // 400 x 200 turned a quarter shows 200 x 400, here at half size.
    const QString id = f.addImage({0, 0}, f.storedPicture(400, 200), 100, 200, turned);
    ASSERT_TRUE(f.ready(id));
    f.select(id);
    ImageView* view = f.image(id);
    view->openCropEditor();
    ASSERT_TRUE(view->cropEditor());
    EXPECT_EQ(view->cropEditor()->frame().picture, QSizeF(100, 200));
    // Keep the top half of what is shown: the left half of the stored picture.
    view->cropEditor()->setCropRect(QRectF(0, 0, 100, 100));
    view->applyCrop();
    const Crop crop = *f.dataOf(id).crop;
    EXPECT_NEAR(crop.x, 0, 1e-9);
    EXPECT_NEAR(crop.y, 0, 1e-9);
    EXPECT_NEAR(crop.width, 0.5, 1e-9);
    EXPECT_NEAR(crop.height, 1, 1e-9);
    view->openCropEditor();
    ASSERT_TRUE(view->cropEditor());
    EXPECT_EQ(view->cropEditor()->cropRect(), QRectF(0, 0, 100, 100));
    view->cancelCrop();
}

TEST(ImageEdits, EscapeCancelsAndLeavingTheCardApplies)
{
    ImageFixture f;
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 400, 200);
    ASSERT_TRUE(f.ready(id));
    f.select(id);
    ImageView* view = f.image(id);
    // The window's shortcuts listen too: the editor hears Escape and Enter before them.
    StyleClipboard styles;
    KeyboardShortcuts shortcuts(f.store, styles, f.canvas.get());
    const size_t steps = f.undoSteps();
    view->openCropEditor();
    view->cropEditor()->setCropRect(QRectF(0, 0, 200, 100));
    QTest::keyClick(f.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->cropEditor());
    EXPECT_EQ(f.undoSteps(), steps);
    // Escape went no further: the card is still selected.
    EXPECT_TRUE(f.node(id)->selected);
    // Enter applies and asks nothing more of the card.
    view->openCropEditor();
    view->cropEditor()->setCropRect(QRectF(0, 0, 300, 200));
    QTest::keyClick(f.canvas.get(), Qt::Key_Return);
    EXPECT_FALSE(view->cropEditor());
    EXPECT_EQ(f.dataOf(id).crop, (Crop{0, 0, 0.75, 1}));
    EXPECT_FALSE(f.store.state().focusNodeId);
    f.store.undo();
    f.select(id);

    view->openCropEditor();
    view->cropEditor()->setCropRect(QRectF(0, 0, 200, 100));
    f.store.selectNodes(f.home, {});
    QApplication::processEvents();
    EXPECT_FALSE(view->cropEditor());
    EXPECT_EQ(f.dataOf(id).crop, (Crop{0, 0, 0.5, 0.5}));
}

TEST(ImageEdits, InAColumnTheHeightFollowsThePictureAndTheToolbarHasNoCrop)
{
    ImageFixture f;
    const QString column = f.addColumn({0, 0}, {QStringLiteral("a")});
    const ImageImportResult stored = f.storedPicture(400, 200);
    AddNodeOptions o;
    o.focus = false;
    DataPatch d;
    d.assetId = std::optional<QString>(stored.assetId);
    d.naturalWidth = 400;
    d.naturalHeight = 200;
    o.data = d;
    o.width = 320;
    o.height = 300; // the card's own box does not decide its height in a column
    const QString id = f.store.addNode(f.boardOf(column), NodeType::image, {0, 0}, o);
    const QString empty = f.store.addNode(f.boardOf(column), NodeType::image, {0, 0}, {.focus = false});
    f.store.selectNodes(f.home, {});
    QApplication::processEvents();
    ColumnView* c = f.column(column);
    ASSERT_EQ(c->rows().size(), 3u);
    const double width = c->itemWidth();
    EXPECT_EQ(c->rows()[1].height, std::floor(width / 2 + 0.5));
    EXPECT_EQ(c->rows()[2].height, 140);
    auto* view = dynamic_cast<ImageView*>(c->rows()[1].view);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->inColumn());

    f.store.selectChild(f.boardOf(column), id);
    QApplication::processEvents();
    ASSERT_TRUE(view->toolbar());
    EXPECT_TRUE(f.canvas->isToolbarShown(view->toolbar()));
    EXPECT_EQ(labelsOf(view->toolbar()),
              QStringList({"Rotate left", "Rotate right", "Flip horizontal", "Flip vertical", "Hide"}));
    EXPECT_FALSE(view->handles());
    // Left-aligned, 8 px above the item.
    const QRect bar = view->toolbar()->contentsRect().translated(view->toolbar()->pos());
    const QPointF item = f.canvas->mapFromScene(view->mapToScene(QPointF(0, 0)));
    EXPECT_NEAR(bar.left(), item.x(), 1);
    EXPECT_NEAR(bar.bottom() + 1, item.y() - 8, 1);
    // A turn makes the item as tall as the turned picture.
    f.clickButton(view->toolbarButton("Rotate right"));
    QApplication::processEvents();
    EXPECT_EQ(f.column(column)->rows()[1].height, std::floor(width * 2 + 0.5));
    f.store.selectChild(f.boardOf(column), std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(f.canvas->isToolbarShown(view->toolbar()));

    // A picture dropped on the empty item fills it; the column gets no new card.
    f.dropFiles({f.pictureFile(QStringLiteral("into-column.png"), 200, 100)}, f.itemPoint(column, 2));
    ASSERT_TRUE(waitUntil([&] {
        return nodeIn(f.store.state(), f.boardOf(column), empty)->dataAs<ImageData>()->assetId.has_value();
    }));
    EXPECT_EQ(nodesOf(f.store.state(), f.boardOf(column)).size(), 3u);
    EXPECT_FALSE(f.store.state().dropTarget);
}
