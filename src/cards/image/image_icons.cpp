/*
 * Draws the image cards' line icons with QPainter on a 24-unit grid stretched to any box, and
 * packs them into QIcons. paintImageIcon does the drawing and leaves the painter as it found it.
 * imageIcon calls it twice, once in the caller's colour for the normal mode and once in a fixed
 * grey for the disabled mode.
 */
#include "cards/image/image_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pinora {

void paintImageIcon(QPainter& p, ImageIcon icon, const QRectF& box, const QColor& colour, double strokeWidth)
{
    // The translation, scale and pen set below are undone by the restore at the end, so the
    // caller's painter comes back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Every coordinate below is in grid units: a 48-unit box gives a factor of 2, so (6, 2) lands
    // at (12, 4). The pen is scaled the same way, so strokes thicken with the box.
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(colour, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case ImageIcon::Crop:
        p.drawPolyline(QPolygonF({{6, 2}, {6, 18}, {22, 18}}));
        p.drawPolyline(QPolygonF({{2, 6}, {18, 6}, {18, 22}}));
        break;
    case ImageIcon::FlipHorizontal:
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawPolygon(QPolygonF({{9, 7}, {3, 17}, {9, 17}}));
        p.drawPolygon(QPolygonF({{15, 7}, {21, 17}, {15, 17}}));
        break;
    case ImageIcon::FlipVertical:
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawPolygon(QPolygonF({{7, 9}, {17, 3}, {17, 9}}));
        p.drawPolygon(QPolygonF({{7, 15}, {17, 21}, {17, 15}}));
        break;
    case ImageIcon::Eye:
    // The crossed-out eye draws the same eye and pupil, then adds one diagonal slash; the picture
    // pair below is built the same way.
    case ImageIcon::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.cubicTo(5, 6, 9, 5, 12, 5);
        eye.cubicTo(15, 5, 19, 6, 22, 12);
        eye.cubicTo(19, 18, 15, 19, 12, 19);
        eye.cubicTo(9, 19, 5, 18, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == ImageIcon::EyeOff)
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case ImageIcon::Picture:
    case ImageIcon::PictureOff:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawEllipse(QPointF(9, 9), 2, 2);
        p.drawPolyline(QPolygonF({{21, 15}, {16, 10}, {5, 21}}));
        if (icon == ImageIcon::PictureOff)
            p.drawLine(QPointF(2, 2), QPointF(22, 22));
        break;
    }
    p.restore();
}

QIcon imageIcon(ImageIcon icon, const QColor& colour, int size)
{
    // With no GUI application there is no screen to ask, so the pixmaps are made at ratio 1.
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    QIcon out;
    for (const QColor& c : {colour, QColor(0x9b, 0x9b, 0x9b)}) {
        // The pixmap is sized in device pixels: size 16 at ratio 2 gives 32 by 32. Marking it with
        // the ratio makes it paint as 16 logical units, sharp on that screen.
        QPixmap pm(QSize(size, size) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintImageIcon(p, icon, QRectF(0, 0, size, size), c);
        p.end();
        // The pass's colour decides the mode: the caller's colour is the normal look and the grey
        // is the disabled look.
        out.addPixmap(pm, c == colour ? QIcon::Normal : QIcon::Disabled);
    }
    return out;
}

} // namespace pinora
