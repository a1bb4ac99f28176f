#include "canvas/dot_background.h"
#include "canvas/theme.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

constexpr QSize kView(320, 200);

// The background of `part` (view pixels, the whole view when empty) as a view at `v` paints it.
QImage painted(DotBackground& background, const theme::CanvasTheme& colors, const Viewport& v, bool direct,
               QRect part = {})
{
    QImage image(kView, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    if (part.isNull())
        part = QRect(QPoint(), kView);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform view(v.zoom, 0, 0, v.zoom, v.x, v.y);
    p.setTransform(view);
    const QRectF scene = view.inverted().mapRect(QRectF(part));
    if (direct)
        background.paintDirect(p, scene, part, v, colors);
    else
        background.paint(p, scene, part, v, colors, kView);
    return image;
}

// The largest difference of one channel between two pictures of the same size.
int difference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace

TEST(DotBackground, CopiesFromItsSheetWhatDrawingDirectlyPaints)
{
    // Whatever pans and zooms led to a frame, the copy from the sheet is the background drawn
    // anew: inside the margin, past it (the sheet scrolls), beyond the sheet, at a new zoom or
    // colour, and for the strip a pan step exposes. Blending onto the sheet may round a channel
    // the other way, never more.
    theme::CanvasTheme colors;
    DotBackground sheet, direct;
    struct Step {
        Viewport v;
        QRect part;
        const char* what;
    };
    const Step steps[] = {
        {{0, 0, 1}, {}, "first frame"},
        {{-3, 0, 1}, {}, "a pan step inside the margin"},
        {{-3, 0, 1}, {317, 0, 3, 200}, "the strip it exposes"},
        {{-3, 5, 1}, {}, "down"},
        {{-90, 40, 1}, {}, "past the margin"},
        {{-95, -200, 1}, {}, "past it the other way"},
        {{-95, -200, 1}, {0, 0, 320, 6}, "a row at the top"},
        {{2000, -3000, 1}, {}, "beyond the sheet"},
        {{2000, -3000, 0.25}, {}, "zoomed out"},
        {{1937, -2990, 0.25}, {}, "panned at that zoom"},
        {{1937.5, -2990, 0.25}, {}, "half a pixel"},
        {{0, 0, 0.1}, {}, "smallest zoom"},
        {{-70, -70, 0.1}, {}, "panned there"},
        {{13, 7, 3}, {}, "largest zoom"},
        {{-60, 100, 3}, {}, "panned there"},
        {{-60, 100, 0.66}, {}, "two thirds"},
    };
    for (const Step& s : steps)
        EXPECT_LE(difference(painted(sheet, colors, s.v, false, s.part),
                             painted(direct, colors, s.v, true, s.part)),
                  1)
            << s.what;

    colors.setCanvasBackground(QStringLiteral("#ffffff"));
    EXPECT_LE(difference(painted(sheet, colors, {-60, 100, 0.66}, false),
                         painted(direct, colors, {-60, 100, 0.66}, true)),
              1)
        << "a new colour";
    EXPECT_EQ(painted(sheet, colors, {-60, 100, 0.66}, false).pixelColor(3, 3).name(),
              QStringLiteral("#ffffff"));
    colors.setPattern(theme::CanvasPattern::None);
    EXPECT_TRUE(painted(sheet, colors, {-60, 100, 0.66}, false) ==
                painted(direct, colors, {-60, 100, 0.66}, true))
        << "no dots";
}
