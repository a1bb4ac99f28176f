#include "image_fixture.h"

#include "cards/shell/resize_handles.h"
#include "document/node_types.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::test;

namespace {

} // namespace

// The smaller copies of a picture halve it down to about 96 px, each pixel the rounded mean of
// the 2 x 2 block above it, for opaque and for premultiplied pictures.
TEST(Picture, SmallerCopiesAverageEachTwoByTwoBlock)
{
    struct Case {
        QSize size;
        QImage::Format format;
        std::vector<QSize> levels;
    };
    const Case cases[] = {
        {{480, 360}, QImage::Format_RGB32, {{480, 360}, {240, 180}, {120, 90}}},
        {{401, 203}, QImage::Format_ARGB32_Premultiplied, {{401, 203}, {200, 101}, {100, 50}}},
        {{150, 90}, QImage::Format_RGB32, {{150, 90}}},
        {{1000, 4}, QImage::Format_RGB32, {{1000, 4}, {500, 2}, {250, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
        QImage full(c.size, c.format);
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const int a = c.format == QImage::Format_RGB32 ? 255 : (x * 3 + y) % 256;
                full.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 13) % 256, (x + y) % 256, a)));
            }
        const Picture picture(full);
        ASSERT_EQ(picture.levels().size(), c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(picture.levels()[i].size(), c.levels[i]);
        for (size_t i = 1; i < picture.levels().size(); ++i) {
            const QImage& above = picture.levels()[i - 1];
            const QImage& level = picture.levels()[i];
            for (int y = 0; y < level.height(); ++y)
                for (int x = 0; x < level.width(); ++x) {
                    const QRgb p[] = {above.pixel(2 * x, 2 * y), above.pixel(2 * x + 1, 2 * y),
                                      above.pixel(2 * x, 2 * y + 1), above.pixel(2 * x + 1, 2 * y + 1)};
                    const auto channel = [&](int (*of)(QRgb)) {
                        return (of(p[0]) + of(p[1]) + of(p[2]) + of(p[3]) + 2) / 4;
                    };
                    ASSERT_EQ(level.pixel(x, y),
                              qRgba(channel(qRed), channel(qGreen), channel(qBlue), channel(qAlpha)))
                        << "level " << i << " at " << x << "," << y;
                }
        }
    }
}

TEST(ImageCard, PicturesLoadOnceAndMissingOnesSayUnavailable)
{
    ImageFixture f;
    const ImageImportResult stored = f.storedPicture(400, 200);
    const QString a = f.addImage({0, 0}, stored, 320, 160);
    const QString b = f.addImage({400, 0}, stored, 200, 100);
    ASSERT_TRUE(f.ready(a));
    ASSERT_TRUE(f.ready(b));
    EXPECT_EQ(f.image(a)->loading(), ImageView::Loading::ready);
    // One decoded picture behind both cards.
    EXPECT_EQ(f.image(a)->picture(), f.image(b)->picture());
    EXPECT_EQ(f.image(a)->picture()->size(), QSize(400, 200));
    EXPECT_EQ(f.image(a)->accessibleName(), "Image");

    LogCapture log;
    const QString gone =
        f.addImage({0, 300}, ImageImportResult{QStringLiteral("no-such-asset"), 10, 10}, 100, 100);
    ASSERT_TRUE(f.ready(gone));
    EXPECT_EQ(f.image(gone)->loading(), ImageView::Loading::missing);
    EXPECT_TRUE(log.contains(QStringLiteral("[pinora] could not load asset")));
    // The card keeps its fields; the toolbar still turns it but cannot crop.
    f.select(gone);
    ASSERT_TRUE(f.image(gone)->toolbar());
    EXPECT_FALSE(f.image(gone)->toolbarButton("Crop")->isEnabled());
    f.clickButton(f.image(gone)->toolbarButton("Rotate right"));
    EXPECT_EQ(f.dataOf(gone).rotation, 90);
    f.image(gone)->openCropEditor();
    EXPECT_FALSE(f.image(gone)->cropEditor());
}

TEST(ImageCard, ControlsAreMadeOnlyOnceShown)
{
    // An embedded widget costs a layout and, once shown, a window from the windowing system: a
    // board of hundreds of image cards makes only the buttons it shows.
    ImageFixture f;
    const ImageImportResult stored = f.storedPicture(40, 20);
    DataPatch veil;
    veil.hidden = true;
    const QString shown = f.addImage({0, 0}, stored, 200, 100);
    const QString hidden = f.addImage({300, 0}, stored, 200, 100, veil);
    const QString missing =
        f.addImage({600, 0}, ImageImportResult{QStringLiteral("no-such-asset"), 10, 10}, 100, 100);
    const QString empty = f.add(NodeType::image, {0, 200});
    for (const QString& id : {shown, hidden, missing})
        ASSERT_TRUE(f.ready(id));

    QStringList controls;
    for (const QString& id : {shown, hidden, missing, empty})
        for (QGraphicsItem* item : f.image(id)->childItems()) {
            auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item);
            if (!proxy || !proxy->widget())
                continue;
            controls << proxy->widget()->accessibleName();
            EXPECT_TRUE(proxy->isVisible()) << controls.back().toStdString();
            EXPECT_TRUE(proxy->widget()->windowHandle()) << controls.back().toStdString();
        }
    // The empty card's "Choose image" and the hidden picture's reveal button, nothing else.
    EXPECT_EQ(controls.size(), 2) << controls.join(", ").toStdString();
    ASSERT_TRUE(f.image(empty)->chooseButton());
    EXPECT_TRUE(f.image(empty)->chooseButton()->isVisible());
    ASSERT_TRUE(f.image(hidden)->revealButton());
    EXPECT_TRUE(f.image(hidden)->revealButton()->isVisible());
    EXPECT_FALSE(f.image(shown)->chooseButton());
    EXPECT_FALSE(f.image(shown)->revealButton());

    // Revealing the picture hides its button again; a card that loses its picture makes one.
    f.clickButton(f.image(hidden)->revealButton());
    EXPECT_FALSE(f.dataOf(hidden).hidden);
    EXPECT_FALSE(f.image(hidden)->revealButton()->isVisible());
    DataPatch clear;
    clear.assetId = std::optional<QString>();
    f.store.updateNodeData(f.home, shown, clear);
    ASSERT_TRUE(f.image(shown)->chooseButton());
    EXPECT_TRUE(f.image(shown)->chooseButton()->isVisible());
}

TEST(ImageCard, ChoosingAPictureFillsTheEmptyCardInOneStep)
{
    ImageFixture f;
    const QString id = f.add(NodeType::image, {100, 100});
    ImageView* view = f.image(id);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->empty());
    EXPECT_TRUE(view->chooseButton()->isVisible());
    EXPECT_EQ(view->accessibleName(), "Empty image");
    // Empty cards have neither toolbar nor handles.
    f.select(id);
    EXPECT_FALSE(view->toolbar());
    EXPECT_FALSE(view->handles());

    // Cancelling the picker changes nothing.
    f.clickButton(view->chooseButton());
    EXPECT_EQ(f.pickerAsked, 1);
    EXPECT_FALSE(view->adding());

    const size_t steps = f.undoSteps();
    f.pickerAnswer = f.pictureFile(QStringLiteral("wide.png"), 960, 480);
    f.clickButton(view->chooseButton());
    EXPECT_TRUE(view->adding());
    EXPECT_FALSE(view->chooseButton()->isEnabled());
    EXPECT_EQ(view->chooseButton()->text(), "Adding…");
    ASSERT_TRUE(waitUntil([&] { return !view->adding(); }));
    const ImageData& d = f.dataOf(id);
    ASSERT_TRUE(d.assetId);
    EXPECT_EQ(d.naturalWidth, 960);
    EXPECT_EQ(d.naturalHeight, 480);
    const QSizeF size = newImageCardSizeOnScreen(960, 480);
    EXPECT_EQ(f.node(id)->width, size.width());
    EXPECT_EQ(f.node(id)->height, size.height());
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_FALSE(view->chooseButton()->isVisible());
    ASSERT_TRUE(f.ready(id));
    EXPECT_EQ(view->loading(), ImageView::Loading::ready);

    // Undo takes the picture and the size back together.
    f.store.undo();
    EXPECT_FALSE(f.dataOf(id).assetId);
    EXPECT_EQ(f.node(id)->width, 320);
}

TEST(ImageCard, AFailedImportLeavesTheCardEmpty)
{
    ImageFixture f;
    const QString id = f.add(NodeType::image, {100, 100});
    LogCapture log;
    const size_t steps = f.undoSteps();
    f.pickerAnswer = f.textFile(QStringLiteral("notes.txt"));
    f.clickButton(f.image(id)->chooseButton());
    ASSERT_TRUE(waitUntil([&] { return !f.image(id)->adding(); }));
    EXPECT_FALSE(f.dataOf(id).assetId);
    EXPECT_EQ(f.undoSteps(), steps);
    EXPECT_TRUE(log.contains(QStringLiteral("[pinora] could not import image")));
    EXPECT_TRUE(f.image(id)->chooseButton()->isEnabled());
    EXPECT_EQ(f.image(id)->chooseButton()->text(), "Choose image");
}

TEST(ImageCard, APictureBeingAddedArrivesAfterTheBoardWasLeft)
{
    ImageFixture f;
    const QString id = f.add(NodeType::image, {100, 100});
    const QString tile = f.add(NodeType::board, {600, 100});
    const QString other = f.node(tile)->dataAs<BoardData>()->boardId;
    f.pickerAnswer = f.pictureFile(QStringLiteral("late.png"), 300, 100);
    f.clickButton(f.image(id)->chooseButton());
    // The card's view goes with the board; the import goes on.
    f.store.switchBoard(other);
    EXPECT_FALSE(f.canvas->cardView(id));
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(id).assetId.has_value(); }));
    EXPECT_EQ(f.dataOf(id).naturalWidth, 300);
    f.store.switchBoard(f.home);
    ASSERT_TRUE(f.ready(id));
    EXPECT_EQ(f.image(id)->loading(), ImageView::Loading::ready);
    EXPECT_FALSE(f.image(id)->chooseButton() && f.image(id)->chooseButton()->isVisible());
}

TEST(ImageCard, DropsOnAnEmptyCardTakeTheFirstPictureOnly)
{
    ImageFixture f;
    const QString id = f.add(NodeType::image, {100, 100});
    const QPoint center = f.cardPoint(id, {160, 100});

    // A text file is not the card's: it lands on the canvas as a file card, the card stays empty.
    f.dropFiles({f.textFile(QStringLiteral("a.txt"))}, center);
    ASSERT_TRUE(waitUntil([&] { return !f.imports.busy() && nodesOf(f.store.state(), f.home).size() == 2; }));
    EXPECT_FALSE(f.dataOf(id).assetId);
    const NodePtr fileCard = nodesOf(f.store.state(), f.home)[1];
    EXPECT_EQ(fileCard->type, NodeType::file);
    EXPECT_FALSE(f.image(id)->fileDragOver());
    f.store.updateNodePosition(f.home, fileCard->id, {900, 900}); // off the image card

    // Two pictures: the first fills the card, the second is ignored.
    f.dropFiles({f.pictureFile(QStringLiteral("first.png"), 300, 100),
                 f.pictureFile(QStringLiteral("second.png"), 50, 50)},
                center);
    ASSERT_TRUE(waitUntil([&] { return f.dataOf(id).assetId.has_value(); }));
    EXPECT_EQ(f.dataOf(id).naturalWidth, 300);
    spin(100);
    EXPECT_EQ(nodesOf(f.store.state(), f.home).size(), 2u);
    EXPECT_FALSE(f.image(id)->takesFiles());
}

TEST(ImageCard, FileDragHoverHighlightsTheEmptyCard)
{
    ImageFixture f;
    const QString id = f.add(NodeType::image, {100, 100});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(f.textFile(QStringLiteral("a.txt")))});
    QDragEnterEvent enter(f.cardPoint(id, {20, 20}), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &enter);
    QDragMoveEvent over(f.cardPoint(id, {20, 20}), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(f.image(id)->fileDragOver());
    QDragMoveEvent away(f.at({900, 600}), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.surface(), &away);
    EXPECT_FALSE(f.image(id)->fileDragOver());
}

TEST(ImageCard, DrawsThePictureTurnedMirroredAndHidden)
{
    ImageFixture f;
    // Left half red, right half blue, a green band along the top.
    const ImageImportResult stored = f.storedPicture(400, 200);
    const QString id = f.addImage({100, 100}, stored, 400, 200);
    ASSERT_TRUE(f.ready(id));
    auto colorAt = [&](QPointF local) {
        QApplication::processEvents();
        const QImage shot = f.surface()->grab().toImage();
        const QPoint p = f.cardPoint(id, local) * shot.devicePixelRatio();
        return QColor(shot.pixel(p));
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(colorAt({100, 120}), Qt::red));
    EXPECT_TRUE(near(colorAt({300, 120}), Qt::blue));
    EXPECT_TRUE(near(colorAt({200, 8}), Qt::green));

    f.select(id);
    f.clickButton(f.image(id)->toolbarButton("Flip horizontal"));
    f.store.selectNodes(f.home, {});
    EXPECT_TRUE(near(colorAt({100, 120}), Qt::blue));
    EXPECT_TRUE(near(colorAt({300, 120}), Qt::red));

    // Turned half round (after the flip): the band is at the bottom, red back on the left.
    f.store.rotateImage(f.home, id, 90);
    f.store.rotateImage(f.home, id, 90);
    EXPECT_TRUE(near(colorAt({100, 80}), Qt::red));
    EXPECT_TRUE(near(colorAt({200, 192}), Qt::green));

    // Hidden: blurred under a veil, so the sharp colours are gone near the middle.
    f.store.setImagesHidden(f.home, {id}, true);
    const QColor middle = colorAt({200, 100});
    EXPECT_FALSE(near(middle, Qt::red));
    EXPECT_FALSE(near(middle, Qt::blue));

    // A card whose picture is missing draws the tint, not a picture.
    const QString gone = f.addImage({600, 100}, ImageImportResult{QStringLiteral("gone"), 10, 10}, 200, 100);
    ASSERT_TRUE(f.ready(gone));
    QApplication::processEvents();
    const QImage shot = f.surface()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(f.cardPoint(gone, {20, 20}) * shot.devicePixelRatio())), theme::cardTint);
}

TEST(ImageCard, TransparentPicturesAreFittedWholeWithoutAShell)
{
    ImageFixture f;
    DataPatch transparent;
    transparent.transparent = true;
    // 400 x 200 fitted whole into 200 x 200: a 200 x 100 band across the middle.
    const QString id = f.addImage({100, 100}, f.storedPicture(400, 200), 200, 200, transparent);
    const QString gone =
        f.addImage({400, 100}, ImageImportResult{QStringLiteral("gone"), 10, 10}, 200, 200, transparent);
    ASSERT_TRUE(f.ready(id));
    ASSERT_TRUE(f.ready(gone));
    QApplication::processEvents();
    const QImage shot = f.surface()->grab().toImage();
    auto colorAt = [&](const QString& card, QPointF local) {
        return QColor(shot.pixel(f.cardPoint(card, local) * shot.devicePixelRatio()));
    };
    const QColor canvas = f.theme.canvas();
    EXPECT_EQ(colorAt(id, {100, 20}), canvas); // above the picture: no shell, no fill
    EXPECT_EQ(colorAt(id, {100, 180}), canvas);
    EXPECT_EQ(colorAt(id, {50, 100}).red(), 255);
    EXPECT_EQ(colorAt(id, {150, 100}).blue(), 255);
    // A missing transparent picture shows the icon alone: no tint behind it.
    EXPECT_EQ(colorAt(gone, {20, 20}), canvas);
}
