#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace pinora {

// Sets a painter up for line art drawn on a 24-unit grid into box: antialiased, scaled, round
// caps and joins, no fill. The caller saves and restores the painter around it.
inline void beginLineArt(QPainter& p, const QRectF& box, const QColor& color, double strokeWidth)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

} // namespace pinora
