#include "canvas/dot_background.h"

#include "canvas/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pinora {

void DotBackground::paint(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect,
                          const Viewport& v, const theme::CanvasTheme& colors)
{
    painter.fillRect(sceneRect, colors.canvas());
    if (colors.pattern() != theme::CanvasPattern::Dots)
        return;
    const double spacing = kGridSpacing * v.zoom; // device pixels between dots
    const double diameter = kDotSize * v.zoom;
    // A tile of n x n cells, n chosen so the tile is big enough to fill quickly; the brush
    // transform stretches its whole pixels to the exact fractional spacing.
    const int cells = std::max(1, int(std::ceil(16 / spacing)));
    const int tile = std::max(1, int(std::ceil(cells * spacing)));
    const double cell = double(tile) / cells;
    const quint64 key = (quint64(std::lround(spacing * 1000)) << 32) ^ quint64(colors.grid().rgba()) ^
                        quint64(std::lround(diameter * 1000)) << 16;
    if (m_tileKey != key || m_tile.isNull()) {
        QPixmap pm(tile, tile);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double scale = double(tile) / (cells * spacing);
        const double r = std::max(diameter * scale / 2, 0.0);
        QColor c = colors.grid();
        if (r < 0.5)
            c.setAlphaF(float(std::clamp(r * 2, 0.0, 1.0))); // sub-pixel dots fade instead of vanishing
        p.setBrush(c);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                p.drawEllipse(QPointF((i + 0.5) * cell, (j + 0.5) * cell), std::max(r, 0.5),
                              std::max(r, 0.5));
        p.end();
        m_tile = pm;
        m_tileKey = key;
    }
    painter.save();
    painter.resetTransform();
    QBrush brush(m_tile);
    const double stretch = cells * spacing / tile;
    // Dots sit on multiples of the spacing in canvas units, nudged to the middle of a pixel so
    // that a small dot lands on one pixel instead of smearing over four.
    const QPointF origin(v.x - spacing / 2 + 0.5, v.y - spacing / 2 + 0.5);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(stretch, stretch));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretch != 1);
    painter.fillRect(viewRect, brush);
    painter.restore();
}

} // namespace pinora
