#include "canvas/dot_background.h"

#include "canvas/theme.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

// Qt's raster engine splits a fill of more than about a hundred rows across its thread pool
// and waits for it. Below this many pixels the hand-off costs more than the fill: such areas
// are filled in bands of rows that stay on this thread.
constexpr qint64 kParallelPixels = 1 << 17;
constexpr int kBandRows = 64;

quint64 colorsKey(const theme::CanvasTheme& colors)
{
    return (quint64(colors.canvas().rgba()) << 32) ^ quint64(colors.grid().rgba()) ^
           quint64(colors.pattern() == theme::CanvasPattern::Dots);
}

} // namespace

DotBackground::Dots DotBackground::ensureTile(const Viewport& v, const theme::CanvasTheme& colors)
{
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
    return {spacing, cells * spacing / tile};
}

void DotBackground::fillSheet(QPainter& painter, const QRegion& area, QPointF pan, const Dots& dots,
                              const theme::CanvasTheme& colors) const
{
    QBrush brush(m_tile);
    // Dots sit on multiples of the spacing in canvas units, nudged to the middle of a pixel so
    // that a small dot lands on one pixel instead of smearing over four.
    const QPointF origin(pan.x() - dots.spacing / 2 + 0.5, pan.y() - dots.spacing / 2 + 0.5);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(dots.stretch, dots.stretch));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, dots.stretch != 1);
    for (const QRect& rect : area) {
        const bool small = qint64(rect.width()) * rect.height() < kParallelPixels;
        const int rows = small ? kBandRows : rect.height();
        for (int y = rect.top(); y <= rect.bottom(); y += rows) {
            const QRect band(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y));
            painter.fillRect(band, colors.canvas());
            painter.fillRect(band, brush);
        }
    }
}

void DotBackground::paintDirect(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect,
                                const Viewport& v, const theme::CanvasTheme& colors)
{
    painter.fillRect(sceneRect, colors.canvas());
    if (colors.pattern() != theme::CanvasPattern::Dots)
        return;
    const Dots dots = ensureTile(v, colors);
    painter.save();
    painter.resetTransform();
    QBrush brush(m_tile);
    const QPointF origin(v.x - dots.spacing / 2 + 0.5, v.y - dots.spacing / 2 + 0.5);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(dots.stretch, dots.stretch));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, dots.stretch != 1);
    painter.fillRect(viewRect, brush);
    painter.restore();
}

void DotBackground::paint(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect,
                          const Viewport& v, const theme::CanvasTheme& colors, const QSize& viewSize)
{
    // A plain colour is one fill that stays on this thread; a sheet is for whole pixels only.
    const QPaintDevice* device = painter.device();
    if (colors.pattern() != theme::CanvasPattern::Dots || colors.canvas().alpha() != 255 ||
        (device && device->devicePixelRatio() != 1) || viewSize.isEmpty()) {
        paintDirect(painter, sceneRect, viewRect, v, colors);
        return;
    }
    const Dots dots = ensureTile(v, colors);
    const quint64 key = m_tileKey ^ colorsKey(colors);
    const QPointF shift = QPointF(v.x, v.y) - m_anchor;
    const bool whole = shift.x() == std::floor(shift.x()) && shift.y() == std::floor(shift.y());
    const QSize sheetSize = viewSize + QSize(2 * kMargin, 2 * kMargin);
    if (key != m_sheetKey || viewSize != m_sheetView || !whole || std::abs(shift.x()) >= sheetSize.width() ||
        std::abs(shift.y()) >= sheetSize.height()) {
        // Drawn anew, its middle showing the view as it is now.
        if (m_sheet.size() != sheetSize)
            m_sheet = QPixmap(sheetSize);
        m_anchor = QPointF(v.x, v.y);
        m_sheetKey = key;
        m_sheetView = viewSize;
        QPainter p(&m_sheet);
        fillSheet(p, QRegion(m_sheet.rect()), m_anchor + QPointF(kMargin, kMargin), dots, colors);
    } else if (std::abs(shift.x()) > kMargin || std::abs(shift.y()) > kMargin) {
        // Past the margin: the sheet moves with the view and draws only what comes into it.
        const int dx = int(shift.x()), dy = int(shift.y());
        QRegion exposed;
        m_sheet.scroll(dx, dy, m_sheet.rect(), &exposed);
        m_anchor = QPointF(v.x, v.y);
        QPainter p(&m_sheet);
        fillSheet(p, exposed, m_anchor + QPointF(kMargin, kMargin), dots, colors);
    }
    const QPoint offset(kMargin + int(m_anchor.x() - v.x), kMargin + int(m_anchor.y() - v.y));
    const QRect target = viewRect & QRect(QPoint(), viewSize);
    painter.save();
    painter.resetTransform();
    painter.drawPixmap(target.topLeft(), m_sheet, target.translated(offset));
    painter.restore();
}

} // namespace pinora
