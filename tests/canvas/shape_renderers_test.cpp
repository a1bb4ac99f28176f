#include "canvas/shapes/line_drawing.h"
#include "canvas/shapes/shape_outline.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace pinora;

namespace {

QRectF bounds(const QPainterPath& p)
{
    return p.boundingRect();
}

ShapeData shape(const QString& kind, std::optional<QString> fill, std::optional<QString> stroke, double width)
{
    ShapeData d;
    d.shape = kind;
    d.fill = std::move(fill);
    d.stroke = std::move(stroke);
    d.strokeWidth = width;
    return d;
}

} // namespace

TEST(ShapeOutline, EveryKindFillsItsInnerBox)
{
    // Each figure touches all four sides of the box inset by half the stroke width.
    struct Case {
        const char* kind;
        double w, h, inset;
    };
    const Case cases[] = {{"square", 100, 60, 0},  {"rounded", 100, 60, 1}, {"circle", 80, 80, 4},
                          {"triangle", 90, 50, 0}, {"diamond", 70, 40, 2},  {"star", 160, 80, 0},
                          {"blob", 50, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QRectF b = bounds(shapeOutline(QString::fromLatin1(c.kind), c.w, c.h, c.inset));
        EXPECT_NEAR(b.left(), c.inset, 1e-9);
        EXPECT_NEAR(b.top(), c.inset, 1e-9);
        EXPECT_NEAR(b.right(), c.w - c.inset, 1e-9);
        EXPECT_NEAR(b.bottom(), c.h - c.inset, 1e-9);
    }
}

TEST(ShapeOutline, OutlineInsetsByHalfTheWidthAndOnlyWhenDrawn)
{
    EXPECT_EQ(bounds(shapeOutline(shape("square", std::nullopt, "#2b2a27", 8), 100, 60)),
              QRectF(4, 4, 92, 52));
    // Without a stroke colour, or with width 0, nothing is inset.
    EXPECT_EQ(bounds(shapeOutline(shape("square", "#2b2a27", std::nullopt, 8), 100, 60)),
              QRectF(0, 0, 100, 60));
    EXPECT_EQ(bounds(shapeOutline(shape("square", "#2b2a27", "#2b2a27", 0), 100, 60)), QRectF(0, 0, 100, 60));
    // A box smaller than the stroke collapses onto the inset instead of turning inside out.
    EXPECT_EQ(bounds(shapeOutline(QStringLiteral("square"), 4, 30, 6)), QRectF(6, 6, 0, 18));
}

TEST(ShapeOutline, PolygonPointsAndTwoDecimalRounding)
{
    const QPainterPath tri = shapeOutline(QStringLiteral("triangle"), 100, 50, 0);
    ASSERT_GE(tri.elementCount(), 3);
    EXPECT_EQ(QPointF(tri.elementAt(0)), QPointF(50, 0));
    EXPECT_EQ(QPointF(tri.elementAt(1)), QPointF(100, 50));
    EXPECT_EQ(QPointF(tri.elementAt(2)), QPointF(0, 50));
    // The diamond's centre of a 100.333-wide box is 50.1665, written as 50.17.
    const QPainterPath diamond = shapeOutline(QStringLiteral("diamond"), 100.333, 40, 0);
    EXPECT_DOUBLE_EQ(diamond.elementAt(0).x, 50.17);
    EXPECT_DOUBLE_EQ(diamond.elementAt(1).x, 100.33);
    // The star's first point is its top tip, centred.
    const QPainterPath star = shapeOutline(QStringLiteral("star"), 160, 80, 0);
    EXPECT_DOUBLE_EQ(star.elementAt(0).x, 80);
    EXPECT_DOUBLE_EQ(star.elementAt(0).y, 0);
}

TEST(ShapeOutline, HitAreaOfAnOutlinedShapeIsItsBorderBand)
{
    const ShapeData outlined = shape("square", std::nullopt, "#2b2a27", 2);
    const QPainterPath area = shapeHitArea(outlined, 100, 100);
    EXPECT_TRUE(area.contains(QPointF(1, 50)));   // on the border
    EXPECT_TRUE(area.contains(QPointF(6, 50)));   // inside the 12-unit band
    EXPECT_FALSE(area.contains(QPointF(50, 50))); // clicks inside reach what lies below
    const ShapeData filled = shape("square", "#2b2a27", std::nullopt, 2);
    EXPECT_TRUE(shapeHitArea(filled, 100, 100).contains(QPointF(50, 50)));
}

TEST(LineDrawing, EndpointsFollowTheDiagonalInsideThePadding)
{
    const LineEndpoints down = lineEndpoints(QStringLiteral("down"), 264, 24);
    EXPECT_EQ(down.start, QPointF(12, 12));
    EXPECT_EQ(down.end, QPointF(252, 12));
    const LineEndpoints up = lineEndpoints(QStringLiteral("up"), 100, 80);
    EXPECT_EQ(up.start, QPointF(12, 68));
    EXPECT_EQ(up.end, QPointF(88, 12));
    // Picker previews: 48 x 10 with 5 of padding is a flat segment through the middle.
    const LineEndpoints preview = lineEndpoints(QStringLiteral("down"), 48, 10, 5);
    EXPECT_EQ(preview.start, QPointF(5, 5));
    EXPECT_EQ(preview.end, QPointF(43, 5));
}

TEST(LineDrawing, CapsSitOnTheEndpointsPointingOutwards)
{
    // Width 2: markers of 12 units, 1.2 per grid unit; arrow tips reach 1 grid unit past the end.
    EXPECT_DOUBLE_EQ(capMarkerSize(2), 12);
    const QRectF end = capFigure(QStringLiteral("arrow"), {252, 12}, {1, 0}, 2).boundingRect();
    EXPECT_NEAR(end.left(), 252 - 9 * 1.2, 1e-6);
    EXPECT_NEAR(end.right(), 253.2, 1e-6);
    EXPECT_NEAR(end.top(), 6, 1e-6);
    EXPECT_NEAR(end.bottom(), 18, 1e-6);
    const QRectF start = capFigure(QStringLiteral("arrow"), {12, 12}, {-1, 0}, 2).boundingRect();
    EXPECT_NEAR(start.left(), 10.8, 1e-6);
    EXPECT_NEAR(start.right(), 12 + 9 * 1.2, 1e-6);
    // Dots are centred on the point with radius 4 grid units.
    const QRectF dot = capFigure(QStringLiteral("dot"), {50, 50}, {0, 1}, 2).boundingRect();
    EXPECT_NEAR(dot.center().x(), 50, 1e-6);
    EXPECT_NEAR(dot.center().y(), 50, 1e-6);
    EXPECT_NEAR(dot.width(), 9.6, 1e-6);
    EXPECT_TRUE(capFigure(QStringLiteral("none"), {0, 0}, {1, 0}, 2).isEmpty());
    // A bar's stroke matches the line width once scaled: 2 units wide (round ends add along it).
    const QRectF bar = capFigure(QStringLiteral("bar"), {50, 50}, {1, 0}, 2).boundingRect();
    EXPECT_NEAR(bar.width(), 2, 0.05);
}

TEST(LineDrawing, DashedLinesHaveGapsAndSolidOnesDoNot)
{
    auto render = [](bool dashed) {
        QImage img(264, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        LineData d;
        d.dashed = dashed;
        d.endCap = QStringLiteral("none");
        drawLine(p, d, 264, 24);
        p.end();
        int gaps = 0;
        bool inked = false;
        for (int x = 20; x < 240; ++x) {
            const bool on = qAlpha(img.pixel(x, 12)) > 128;
            if (inked && !on)
                ++gaps;
            inked = on;
        }
        return gaps;
    };
    EXPECT_EQ(render(false), 0);
    // 8 on, 6 off at width 2: about sixteen gaps over 220 units.
    EXPECT_GE(render(true), 14);
}
