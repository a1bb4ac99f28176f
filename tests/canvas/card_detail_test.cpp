// Level of detail: which level a card is drawn at for its size on the screen, and pictures of
// cards that serve nearby zooms yet follow every change.

#include "canvas/canvas_fixture.h"

#include "canvas/card_detail.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace pinora;
using namespace pinora::test;

namespace {

TEST(CardDetail, LevelFollowsScaleAndSizeOnScreen)
{
    struct Case {
        double scale;
        QSizeF onScreen;
        bool canShape;
        CardDetail expected;
    };
    const Case cases[] = {
        {1.0, {8, 8}, true, CardDetail::Full}, // a tiny card at 100 % is drawn as ever
        {0.66, {145, 99}, true, CardDetail::Full},
        {0.5, {110, 75}, true, CardDetail::Full},     // the first full scale
        {0.49, {108, 74}, true, CardDetail::Picture}, // just below it
        {0.25, {55, 40}, true, CardDetail::Picture},
        {0.25, {32, 10}, true, CardDetail::Picture}, // the smallest picture
        {0.25, {31.9, 10}, true, CardDetail::Shape},
        {0.2, {44, 30}, true, CardDetail::Picture},  // a note 220 wide at 20 % keeps its lines
        {0.14, {10, 30.8}, true, CardDetail::Shape}, // the longer side counts
        {0.14, {30.8, 20}, false, CardDetail::Picture},
        {0.1, {512, 40}, true, CardDetail::Picture},
        {0.1, {600, 40}, true, CardDetail::Full}, // too large to keep as a picture
        {0.01, {0, 0}, true, CardDetail::Shape},
        {0.01, {0, 0}, false, CardDetail::Picture},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardDetailFor(c.scale, c.onScreen, c.canShape), c.expected)
            << c.scale << " " << c.onScreen.width() << "x" << c.onScreen.height();
}

TEST(CardDetail, PicturesAreMadeAtAStepAtOrAboveTheScale)
{
    const std::pair<double, double> steps[] = {{0.5, 0.5},   {0.49, 0.5},   {0.3, std::sqrt(0.125)},
                                               {0.25, 0.25}, {0.245, 0.25}, {0.1, 0.125}};
    for (const auto& [scale, step] : steps)
        EXPECT_DOUBLE_EQ(pictureScaleFor(scale), step) << scale;
    // Everywhere below full detail a picture is scaled down by less than a third, never up.
    for (double s = 0.01; s < card_detail::kFullScale; s *= 1.013) {
        const double made = pictureScaleFor(s);
        EXPECT_LE(s, made) << s;
        EXPECT_GT(s / made, 1 / std::sqrt(2.0) - 1e-9) << s;
    }
}

// A card of one colour that counts how often it draws itself.
class ColorCard : public CardView {
public:
    using CardView::CardView;
    QSizeF cardSize() const override { return {200, 160}; }
    void setFill(QColor c)
    {
        fill = c;
        update();
    }
    QColor fill = Qt::white;
    int paints = 0;

protected:
    void paintCard(QPainter& p, const QStyleOptionGraphicsItem*) override
    {
        ++paints;
        p.fillRect(QRectF(QPointF(0, 0), cardSize()), fill);
    }
};

struct PictureFixture {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<CanvasView> canvas;
    QImage frame{800, 600, QImage::Format_ARGB32_Premultiplied};
    ColorCard* card = nullptr;

    PictureFixture()
    {
        registry.registerView(NodeType::shape,
                              [](const CardViewContext& c, const NodePtr& n) { return new ColorCard(c, n); });
        canvas = std::make_unique<CanvasView>(store, registry, theme);
        canvas->resize(800, 600);
        canvas->show();
        AddNodeOptions o;
        o.focus = false;
        const QString home = store.state().rootBoardId;
        const QString id = store.addNode(home, NodeType::shape, {0, 0}, o);
        store.updateNodePosition(home, id, {0, 0});
        store.selectNodes(home, {});
        card = static_cast<ColorCard*>(canvas->cardView(id));
    }
    void zoom(double z) { canvas->setLiveViewport({40, 40, z}); }
    // The colour at the card's centre.
    QColor render()
    {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        canvas->viewport()->render(&p);
        return frame.pixelColor(canvas->toView(QPointF(100, 80)).toPoint());
    }
};

TEST(CardDetail, PicturesServeZoomStepsAndFollowChanges)
{
    PictureFixture f;
    ASSERT_TRUE(f.card);
    f.zoom(0.25);
    EXPECT_EQ(f.render(), QColor(Qt::white));
    EXPECT_EQ(f.card->lastDetail(), CardDetail::Picture);
    const int made = f.card->paints;
    EXPECT_GE(made, 1);

    // Zoom steps near that scale draw the picture again instead of the card.
    for (double z : {0.24, 0.23, 0.249}) {
        f.zoom(z);
        EXPECT_EQ(f.render(), QColor(Qt::white));
    }
    EXPECT_EQ(f.card->paints, made);

    // A change at a steady zoom shows at once.
    f.card->setFill(Qt::red);
    EXPECT_EQ(f.render(), QColor(Qt::red));

    // A change that comes in the same frame as a zoom step shows once the zoom rests.
    f.zoom(0.24);
    f.card->setFill(Qt::blue);
    f.render();
    QTest::qWait(400);
    EXPECT_EQ(f.render(), QColor(Qt::blue));

    // At full-detail zooms the card draws itself again.
    f.zoom(0.6);
    EXPECT_EQ(f.render(), QColor(Qt::blue));
    EXPECT_EQ(f.card->lastDetail(), CardDetail::Full);
}

} // namespace
