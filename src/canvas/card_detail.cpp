#include "canvas/card_detail.h"

#include "canvas/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pinora {

CardDetail cardDetailFor(double scale, QSizeF onScreen, bool canShape)
{
    using namespace card_detail;
    const double longer = std::max(onScreen.width(), onScreen.height());
    if (scale >= kFullScale || !(longer <= kPictureMaxPixels))
        return CardDetail::Full;
    if (canShape && longer < kShapePixels)
        return CardDetail::Shape;
    return CardDetail::Picture;
}

double pictureScaleFor(double scale)
{
    // Steps of 2^(k/2); the rounding slack keeps a scale that is itself a step (0.25) on it.
    const double k = std::ceil(2 * std::log2(scale) - 1e-9);
    return std::min(card_detail::kFullScale, std::exp2(k / 2));
}

void paintSilhouette(QPainter& p, QSizeF size, const CardSilhouette& s, bool selected)
{
    const QRectF box(QPointF(0, 0), size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (s.fill.isValid()) {
        theme::paintShadow(p, box, s.radius, theme::Shadow::Card);
        p.setPen(QPen(selected ? theme::accent : theme::line, 1));
        p.setBrush(s.fill);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), s.radius - 0.5, s.radius - 0.5);
    }
    if (selected) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), s.radius + 1, s.radius + 1);
    }
    if (s.lineHeight > 0) {
        // Lines as the text draws them when too small to read: bars where the x-height sits,
        // the last one shorter.
        QColor ink = s.ink;
        ink.setAlphaF(ink.alphaF() * 0.35f);
        const double h = s.lineHeight;
        for (double y = s.text.top(); y + h <= s.text.bottom() + 0.5; y += h) {
            const bool last = y + 2 * h > s.text.bottom() + 0.5;
            const double w = last ? s.text.width() * 0.6 : s.text.width();
            p.fillRect(QRectF(s.text.left(), y + h * 0.3, w, h * 0.4), ink);
        }
    }
    p.restore();
}

} // namespace pinora
