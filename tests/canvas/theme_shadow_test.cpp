#include "canvas/theme.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace pinora;

namespace {

// The shadow's sliced source, recovered by drawing the shadow around a box whose shadow area is
// exactly the source's size: every slice then lands unscaled where it lies in the source.
QPixmap slicesOf(theme::Shadow shadow, double radius, int& margin)
{
    const int reach = int(theme::shadowReach(shadow));
    margin = reach + int(std::ceil(radius));
    const int size = 2 * margin + 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    theme::paintShadow(p, QRectF(reach, reach, size - 2 * reach, size - 2 * reach), radius, shadow);
    p.end();
    return QPixmap::fromImage(image);
}

QImage backdrop()
{
    QImage image(700, 320, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, 180));
    return image;
}

} // namespace

int maxAlpha(const QImage& image, const QRect& area)
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

// Every shadow reaches out on all four sides and round all four corners, and leaves the card's
// own area alone.
TEST(CardShadow, SurroundsTheCardOnEverySideAndLeavesItsAreaEmpty)
{
    const QRect box(60, 50, 280, 210);
    for (const theme::Shadow shadow : {theme::Shadow::Card, theme::Shadow::CardHover, theme::Shadow::Float}) {
        SCOPED_TRACE("shadow " + std::to_string(int(shadow)));
        QImage image(420, 340, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            theme::paintShadow(p, box, 8, shadow);
        }
        const int reach = int(theme::shadowReach(shadow));
        const int corner = reach + 8;
        const QRect around[] = {
            {box.left() - reach, box.top() - reach, corner, corner},                 // top left
            {box.right() + reach - corner + 1, box.top() - reach, corner, corner},   // top right
            {box.left() - reach, box.bottom() + reach - corner + 1, corner, corner}, // bottom left
            {box.right() + reach - corner + 1, box.bottom() + reach - corner + 1, corner, corner},
            {box.center().x() - 10, box.top() - reach, 20, reach},  // top
            {box.center().x() - 10, box.bottom() + 1, 20, reach},   // bottom
            {box.left() - reach, box.center().y() - 10, reach, 20}, // left
            {box.right() + 1, box.center().y() - 10, reach, 20},    // right
        };
        for (const QRect& r : around)
            EXPECT_GT(maxAlpha(image, r), 0) << r.x() << "," << r.y();
        EXPECT_EQ(maxAlpha(image, box.adjusted(8, 8, -8, -8)), 0);
    }
}

// The shadow leaves out the middle slice, which is the card's own area and empty in the source:
// what it draws is, pixel for pixel, what Qt's nine-slice border drawing drew with it.
TEST(CardShadow, DrawsWhatTheNineSliceBorderDrewWithoutItsEmptyMiddle)
{
    struct Case {
        QRectF box;
        double scale;
    };
    const Case cases[] = {
        {{40, 30, 280, 210}, 1},      // a card
        {{40.5, 30.25, 280, 210}, 1}, // off the pixel grid
        {{20, 20, 300, 110}, 2},      // zoomed in
        {{60, 40, 500, 300}, 0.6},    // zoomed out
        {{50, 50, 18, 12}, 1},        // smaller than the slices: corners shrink to fit
        {{10, 60, 640, 30}, 1},       // a long thin bar
    };
    for (const theme::Shadow shadow : {theme::Shadow::Card, theme::Shadow::CardHover, theme::Shadow::Float})
        for (const double radius : {8.0, 12.0})
            for (const Case& c : cases) {
                SCOPED_TRACE("shadow " + std::to_string(int(shadow)) + " radius " + std::to_string(radius) +
                             " box at " + std::to_string(c.box.x()) + " scale " + std::to_string(c.scale));
                int margin = 0;
                const QPixmap source = slicesOf(shadow, radius, margin);
                QImage drawn = backdrop(), expected = backdrop();
                {
                    QPainter p(&drawn);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.scale(c.scale, c.scale);
                    theme::paintShadow(p, c.box, radius, shadow);
                }
                {
                    QPainter p(&expected);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.scale(c.scale, c.scale);
                    const double reach = theme::shadowReach(shadow);
                    const QRectF area = c.box.adjusted(-reach, -reach, reach, reach);
                    const int side = int(std::min({double(margin), area.width() / 2, area.height() / 2}));
                    qDrawBorderPixmap(&p, area.toAlignedRect() == area ? area.toRect() : area.toAlignedRect(),
                                      QMargins(side, side, side, side), source, source.rect(),
                                      QMargins(margin, margin, margin, margin), QTileRules(Qt::StretchTile));
                }
                EXPECT_TRUE(drawn == expected);
            }
}
