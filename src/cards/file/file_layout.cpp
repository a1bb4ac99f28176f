#include "cards/file/file_layout.h"

#include "support/numbers.h"

#include <algorithm>

namespace pinora {

namespace {
constexpr double kRowPadX = 16;
constexpr double kRowPadY = 14;
constexpr double kRowGap = 14;
constexpr double kIconBoxWidth = 40;
constexpr double kIconBoxHeight = 48;
} // namespace

double previewBandHeight(double width)
{
    return roundHalfUp(width * 0.6);
}

FileCardLayout fileCardLayout(double width, bool withBand)
{
    FileCardLayout l;
    const double band = withBand ? previewBandHeight(width) : 0;
    if (withBand) {
        l.band = QRectF(0, 0, width, band);
        l.page = QRectF(-4, -2, width + 24, band + 8);
    }
    l.iconBox = QRectF(kRowPadX, band + kRowPadY, kIconBoxWidth, kIconBoxHeight);
    const double textLeft = l.iconBox.right() + kRowGap;
    l.text = QRectF(textLeft, l.iconBox.top(), std::max(0.0, width - kRowPadX - textLeft), kIconBoxHeight);
    l.size = QSizeF(width, band + kRowPadY + kIconBoxHeight + kRowPadY);
    return l;
}

} // namespace pinora
