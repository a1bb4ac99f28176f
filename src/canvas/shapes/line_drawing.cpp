#include "canvas/shapes/line_drawing.h"

#include "canvas/theme.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pinora {

namespace {

QPainterPath segment(const LineEndpoints& e)
{
    QPainterPath path(e.start);
    path.lineTo(e.end);
    return path;
}

// Where the cap's reference point sits on the grid: the arrow tips reach one unit past the
// endpoint, dots and bars are centred on it.
double referenceX(const QString& cap)
{
    return cap == QLatin1String("arrow") || cap == QLatin1String("openArrow") ? 9 : 5;
}

} // namespace

LineEndpoints lineEndpoints(const QString& diagonal, double w, double h, double p)
{
    const double left = p, right = std::max(p, w - p), top = p, bottom = std::max(p, h - p);
    if (diagonal == QLatin1String("up"))
        return {{left, bottom}, {right, top}};
    return {{left, top}, {right, bottom}};
}

double capMarkerSize(double strokeWidth)
{
    return 6 + 3 * strokeWidth;
}

QPainterPath capFigure(const QString& cap, const QPointF& at, const QPointF& direction, double strokeWidth)
{
    QPainterPath grid; // on the 10 x 10 grid
    const double size = capMarkerSize(strokeWidth);
    // Stroked figures match the line's width on screen once scaled to the marker size.
    const double gridStroke = size > 0 ? strokeWidth * 10 / size : 0;
    if (cap == QLatin1String("arrow")) {
        grid.moveTo(0, 0);
        grid.lineTo(10, 5);
        grid.lineTo(0, 10);
        grid.closeSubpath();
    } else if (cap == QLatin1String("openArrow") || cap == QLatin1String("bar")) {
        QPainterPath center;
        if (cap == QLatin1String("bar")) {
            center.moveTo(5, 0);
            center.lineTo(5, 10);
        } else {
            center.moveTo(1, 1);
            center.lineTo(9, 5);
            center.lineTo(1, 9);
        }
        QPainterPathStroker stroker;
        stroker.setWidth(gridStroke);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        grid = stroker.createStroke(center);
    } else if (cap == QLatin1String("dot")) {
        grid.addEllipse(QPointF(5, 5), 4, 4);
    } else {
        return {};
    }
    const double angle = std::atan2(direction.y(), direction.x()) * 180 / std::numbers::pi;
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(angle);
    t.scale(size / 10, size / 10);
    t.translate(-referenceX(cap), -5);
    return t.map(grid).simplified();
}

void drawLine(QPainter& painter, const LineData& data, double w, double h, double padding)
{
    const LineEndpoints e = lineEndpoints(data.diagonal, w, h, padding);
    const QColor color(data.stroke);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, data.strokeWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    if (data.dashed) {
        // Qt counts dash lengths in pen widths.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({4, 3});
    } else {
        pen.setCapStyle(Qt::RoundCap);
    }
    if (data.strokeWidth > 0)
        painter.strokePath(segment(e), pen);
    const QPointF forward = e.end - e.start;
    const QPainterPath caps = capFigure(data.endCap, e.end, forward, data.strokeWidth)
                                  .united(capFigure(data.startCap, e.start, -forward, data.strokeWidth));
    painter.fillPath(caps, color);
    painter.restore();
}

void drawLineSelection(QPainter& painter, const LineData& data, double w, double h, double padding)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::withAlpha(theme::accent, 0.3), data.strokeWidth + 6);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(segment(lineEndpoints(data.diagonal, w, h, padding)), pen);
    painter.restore();
}

QPainterPath lineHitArea(const LineData& data, double w, double h, double padding)
{
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(12.0, data.strokeWidth + 8));
    stroker.setCapStyle(Qt::FlatCap);
    return stroker.createStroke(segment(lineEndpoints(data.diagonal, w, h, padding)));
}

} // namespace pinora
