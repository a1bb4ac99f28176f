#include "canvas/viewport_geometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pinora;

namespace {

// Where a canvas point is drawn under a viewport.
QPointF drawn(const Viewport& v, Point p)
{
    return {p.x * v.zoom + v.x, p.y * v.zoom + v.y};
}

} // namespace

TEST(ViewportGeometry, ZoomAboutKeepsTheAnchoredPointAndClamps)
{
    struct Case {
        Viewport from;
        double zoom;
        QPointF anchor;
        double expectedZoom;
    };
    const Case cases[] = {
        {{0, 0, 1}, 2, {0, 0}, 2},
        {{10, -20, 1}, 2, {400, 300}, 2},
        {{-350, 120, 0.5}, 0.25, {13, 700}, 0.25},
        {{5, 5, 2}, 10, {100, 100}, kMaxZoom},
        {{5, 5, 0.2}, 0.01, {640, 410}, kMinZoom},
        {{5, 5, 1}, std::numeric_limits<double>::quiet_NaN(), {50, 50}, 1},
    };
    for (const Case& c : cases) {
        const Viewport to = zoomAbout(c.from, c.zoom, c.anchor);
        EXPECT_DOUBLE_EQ(to.zoom, c.expectedZoom);
        // The canvas point under the anchor before is under it after.
        const Point under{(c.anchor.x() - c.from.x) / c.from.zoom, (c.anchor.y() - c.from.y) / c.from.zoom};
        const QPointF after = drawn(to, under);
        EXPECT_NEAR(after.x(), c.anchor.x(), 1e-9) << c.zoom;
        EXPECT_NEAR(after.y(), c.anchor.y(), 1e-9) << c.zoom;
    }
}

TEST(ViewportGeometry, CenteredAndCenterOfAreInverse)
{
    struct Case {
        Point point;
        double zoom;
        QSizeF view;
        Viewport expected;
    };
    const Case cases[] = {
        {{0, 0}, 1, {800, 600}, {400, 300, 1}},
        {{1100, 2050}, 0.5, {800, 600}, {-150, -725, 0.5}},
        {{-10, 20}, 5, {100, 50}, {80, -35, kMaxZoom}},
    };
    for (const Case& c : cases) {
        const Viewport v = centered(c.point, c.zoom, c.view);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(centerOf(v, c.view), c.point);
    }
}

TEST(ViewportGeometry, FittedShowsTheBoundsWithPaddingWithinTheLimits)
{
    struct Case {
        QRectF bounds;
        QSizeF view;
        double expectedZoom;
    };
    const Case cases[] = {
        // Width decides: 1000 / (400 * 1.2).
        {{0, 0, 400, 100}, {1000, 800}, 1000 / 480.0},
        // Height decides.
        {{-50, -50, 100, 600}, {1000, 720}, 1.0},
        // A small card would zoom past the limit; a huge board below it.
        {{10, 10, 20, 20}, {800, 600}, kMaxZoom},
        {{0, 0, 1e6, 1e6}, {800, 600}, kMinZoom},
    };
    for (const Case& c : cases) {
        const Viewport v = fitted(c.bounds, c.view);
        EXPECT_DOUBLE_EQ(v.zoom, c.expectedZoom);
        // Always centred on the middle of the bounds.
        const QPointF mid = drawn(v, {c.bounds.center().x(), c.bounds.center().y()});
        EXPECT_NEAR(mid.x(), c.view.width() / 2, 1e-9);
        EXPECT_NEAR(mid.y(), c.view.height() / 2, 1e-9);
    }
}
