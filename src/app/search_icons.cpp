#include "app/search_icons.h"

#include "canvas/icons.h"
#include "canvas/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pinora {

void paintSearchGlyph(QPainter& p, SearchGlyph glyph, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (glyph == SearchGlyph::Board) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(boardGlyphPath(box));
        p.restore();
        return;
    }
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case SearchGlyph::Magnifier:
        p.drawEllipse(QPointF(11, 11), 6.5, 6.5);
        p.drawLine(QPointF(15.8, 15.8), QPointF(20, 20));
        break;
    case SearchGlyph::StickyNote: {
        // A square note with its lower right corner folded up.
        QPainterPath note;
        note.moveTo(14, 20);
        note.lineTo(5, 20);
        note.lineTo(5, 4);
        note.lineTo(19, 4);
        note.lineTo(19, 15);
        note.closeSubpath();
        p.drawPath(note);
        p.drawPolyline(QPolygonF({{14, 20}, {14, 15}, {19, 15}}));
        break;
    }
    case SearchGlyph::Heading:
        p.drawLine(QPointF(6, 5), QPointF(6, 19));
        p.drawLine(QPointF(18, 5), QPointF(18, 19));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case SearchGlyph::Checklist:
        p.drawPolyline(QPolygonF({{3.5, 6.5}, {5.5, 8.5}, {8.5, 5}}));
        p.drawPolyline(QPolygonF({{3.5, 15.5}, {5.5, 17.5}, {8.5, 14}}));
        p.drawLine(QPointF(12, 7), QPointF(20, 7));
        p.drawLine(QPointF(12, 16), QPointF(20, 16));
        break;
    case SearchGlyph::ChainLink: {
        // Two rounded links crossing at a slant.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 11, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-1.5, -3.5, 11, 7), 3.5, 3.5);
        break;
    }
    case SearchGlyph::Paperclip: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6.5);
        clip.arcTo(QRectF(8, 2.5, 5.5, 8), 180, -180);
        clip.lineTo(13.5, 15);
        p.drawPath(clip);
        break;
    }
    case SearchGlyph::Kanban:
        p.drawRoundedRect(QRectF(3.5, 4, 17, 16), 2.5, 2.5);
        p.drawLine(QPointF(7.5, 8), QPointF(7.5, 15));
        p.drawLine(QPointF(12, 8), QPointF(12, 12));
        p.drawLine(QPointF(16.5, 8), QPointF(16.5, 13.5));
        break;
    case SearchGlyph::Board:
        break;
    }
    p.restore();
}

QIcon magnifierIcon(int size)
{
    QIcon icon;
    for (const auto& [color, mode] :
         {std::pair{theme::ink, QIcon::Normal}, std::pair{theme::inkFaint, QIcon::Disabled}})
        for (const double dpr : {1.0, 2.0}) {
            QPixmap pixmap(QSize(size, size) * dpr);
            pixmap.setDevicePixelRatio(dpr);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            paintSearchGlyph(p, SearchGlyph::Magnifier, QRectF(0, 0, size, size), color);
            p.end();
            icon.addPixmap(pixmap, mode);
        }
    return icon;
}

} // namespace pinora
