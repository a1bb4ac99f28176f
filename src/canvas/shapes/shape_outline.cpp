#include "canvas/shapes/shape_outline.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pinora {

namespace {

// Two decimals, halves toward positive infinity.
double r2(double v)
{
    return std::floor(v * 100 + 0.5) / 100;
}
QPointF r2(double x, double y)
{
    return {r2(x), r2(y)};
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubpath();
    return path;
}

QPainterPath star(double left, double top, double cw, double ch)
{
    // Ten points alternating between the outer radius 1 and the inner 0.42, then stretched so
    // that their bounding box is the inner rectangle.
    std::array<QPointF, 10> pts;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int k = 0; k < 10; ++k) {
        const double a = (-90.0 + k * 36.0) * std::numbers::pi / 180.0;
        const double radius = k % 2 == 0 ? 1.0 : 0.42;
        pts[k] = {std::cos(a) * radius, std::sin(a) * radius};
        minX = std::min(minX, pts[k].x());
        maxX = std::max(maxX, pts[k].x());
        minY = std::min(minY, pts[k].y());
        maxY = std::max(maxY, pts[k].y());
    }
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const QPointF p = r2(left + (pts[k].x() - minX) / (maxX - minX) * cw,
                             top + (pts[k].y() - minY) / (maxY - minY) * ch);
        if (k == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

} // namespace

bool shapeHasOutline(const ShapeData& data)
{
    return data.stroke.has_value() && data.strokeWidth > 0;
}

QPainterPath shapeOutline(const QString& shape, double w, double h, double inset)
{
    const double left = inset, top = inset;
    const double right = std::max(inset, w - inset), bottom = std::max(inset, h - inset);
    const double cw = right - left, ch = bottom - top;
    const double cx = left + cw / 2, cy = top + ch / 2;
    QPainterPath path;
    const QRectF box(r2(left, top), r2(right, bottom));
    if (shape == QLatin1String("rounded")) {
        const double radius = r2(std::min(cw, ch) * 0.16);
        path.addRoundedRect(box, radius, radius);
    } else if (shape == QLatin1String("circle")) {
        path.addEllipse(box);
    } else if (shape == QLatin1String("triangle")) {
        path = polygon({r2(cx, top), r2(right, bottom), r2(left, bottom)});
    } else if (shape == QLatin1String("diamond")) {
        path = polygon({r2(cx, top), r2(right, cy), r2(cx, bottom), r2(left, cy)});
    } else if (shape == QLatin1String("star")) {
        path = star(left, top, cw, ch);
    } else {
        path.addRect(box);
    }
    return path;
}

QPainterPath shapeOutline(const ShapeData& data, double w, double h)
{
    return shapeOutline(data.shape, w, h, shapeHasOutline(data) ? data.strokeWidth / 2 : 0);
}

void drawShape(QPainter& painter, const ShapeData& data, double w, double h)
{
    const QPainterPath path = shapeOutline(data, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (data.fill)
        painter.fillPath(path, QColor(*data.fill));
    if (shapeHasOutline(data)) {
        QPen pen(QColor(*data.stroke), data.strokeWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

QPainterPath shapeHitArea(const ShapeData& data, double w, double h)
{
    const QPainterPath outline = shapeOutline(data, w, h);
    QPainterPath area;
    if (data.fill)
        area = outline;
    if (shapeHasOutline(data)) {
        QPainterPathStroker stroker;
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setWidth(data.fill ? data.strokeWidth : std::max(12.0, data.strokeWidth));
        area = area.united(stroker.createStroke(outline));
    }
    return area;
}

} // namespace pinora
