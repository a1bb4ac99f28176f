#include "canvas/theme.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

using namespace pinora;

// A size given in pixels is that many pixels whatever the screen's dpi: a Mac's 72 as well as
// the 96 of other desktops.
TEST(ThemeFonts, PixelSizesStayPixelsAtEveryDpi)
{
    for (const double dpi : {72.0, 96.0}) {
        QImage device(10, 10, QImage::Format_ARGB32);
        device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        for (const double pixels : {10.5, 13.0, 18.9}) {
            EXPECT_DOUBLE_EQ(theme::pointsForPixels(pixels, dpi) * dpi / 72, pixels);
            QFont points = theme::uiFont(13);
            points.setPointSizeF(theme::pointsForPixels(pixels, dpi));
            QFont exact = theme::uiFont(13);
            exact.setPixelSize(int(std::lround(pixels * 8)));
            // The font drawn on that device is as tall as the pixel font, to the scale.
            const double height = QFontMetricsF(points, &device).height();
            const double reference = QFontMetricsF(exact, &device).height() / 8;
            EXPECT_NEAR(height, reference, 0.15 * reference) << pixels << " px at " << dpi << " dpi";
        }
    }
}
