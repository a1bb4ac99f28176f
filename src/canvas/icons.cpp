#include "canvas/icons.h"

#include "canvas/line_art.h"
#include "canvas/theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <utility>

namespace pinora {

void paintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& color, double strokeWidth)
{
    p.save();
    beginLineArt(p, box, color, strokeWidth);
    switch (icon) {
    case Icon::Minus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Icon::Plus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case Icon::CrossedCircle:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
        break;
    case Icon::AlignLeft:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(4, 12), QPointF(14, 12));
        p.drawLine(QPointF(4, 18), QPointF(17, 18));
        break;
    case Icon::AlignCenter:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        p.drawLine(QPointF(5.5, 18), QPointF(18.5, 18));
        break;
    case Icon::AlignRight:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        p.drawLine(QPointF(7, 18), QPointF(20, 18));
        break;
    case Icon::RotateLeft:
    case Icon::RotateRight: {
        if (icon == Icon::RotateRight) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath arc;
        arc.moveTo(4, 12);
        arc.arcTo(QRectF(4, 4, 16, 16), 180, -270);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({{4, 6}, {4, 12}, {10, 12}}));
        break;
    }
    case Icon::Palette:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8.5, 10), 1.4, 1.4);
        p.drawEllipse(QPointF(12, 7.5), 1.4, 1.4);
        p.drawEllipse(QPointF(15.5, 10), 1.4, 1.4);
        break;
    case Icon::Pencil:
        p.drawPolygon(QPolygonF({{15, 5}, {19, 9}, {9, 19}, {5, 19}, {5, 15}}));
        p.drawLine(QPointF(13, 7), QPointF(17, 11));
        break;
    case Icon::ArrowLeft:
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
        break;
    case Icon::ChevronRight:
        p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}}));
        break;
    case Icon::Undo:
    case Icon::Redo: {
        if (icon == Icon::Redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.drawPolyline(QPolygonF({{9, 14}, {4, 9}, {9, 4}}));
        QPainterPath curve;
        curve.moveTo(4, 9);
        curve.lineTo(14.5, 9);
        curve.cubicTo(18, 9, 20.5, 11.5, 20.5, 14.5);
        curve.cubicTo(20.5, 17.5, 18, 20, 14.5, 20);
        curve.lineTo(11, 20);
        p.drawPath(curve);
        break;
    }
    case Icon::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Icon::Gear: {
        // Eight teeth round a hub.
        QPolygonF cog;
        for (int tooth = 0; tooth < 8; ++tooth) {
            const double mid = tooth * M_PI / 4;
            for (const auto& [offset, radius] :
                 {std::pair{-0.36, 7.0}, std::pair{-0.2, 9.5}, std::pair{0.2, 9.5}, std::pair{0.36, 7.0}})
                cog << QPointF(12 + radius * std::cos(mid + offset), 12 + radius * std::sin(mid + offset));
        }
        p.drawPolygon(cog);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Icon::TextSmaller:
    case Icon::TextLarger: {
        const double s = icon == Icon::TextSmaller ? 0.7 : 1.0;
        p.translate(12, 21);
        p.scale(s, s);
        p.drawPolyline(QPolygonF({{-7, 0}, {0, -17}, {7, 0}}));
        p.drawLine(QPointF(-4, -6), QPointF(4, -6));
        break;
    }
    case Icon::Eraser: {
        // A block eraser lying at 45 degrees, its tip marked off, on a base line.
        QPainterPath body;
        body.moveTo(7.5, 20);
        body.lineTo(3.5, 16);
        body.lineTo(14, 5.5);
        body.lineTo(20, 11.5);
        body.lineTo(11.5, 20);
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(8.5, 11), QPointF(14.5, 17));
        p.drawLine(QPointF(11.5, 20), QPointF(20.5, 20));
        break;
    }
    case Icon::Crop:
        p.drawPolyline(QPolygonF({{6, 2}, {6, 18}, {22, 18}}));
        p.drawPolyline(QPolygonF({{2, 6}, {18, 6}, {18, 22}}));
        break;
    case Icon::FlipHorizontal:
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawPolygon(QPolygonF({{9, 7}, {3, 17}, {9, 17}}));
        p.drawPolygon(QPolygonF({{15, 7}, {21, 17}, {15, 17}}));
        break;
    case Icon::FlipVertical:
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawPolygon(QPolygonF({{7, 9}, {17, 3}, {17, 9}}));
        p.drawPolygon(QPolygonF({{7, 15}, {17, 21}, {17, 15}}));
        break;
    case Icon::Eye:
    case Icon::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.cubicTo(5, 6, 9, 5, 12, 5);
        eye.cubicTo(15, 5, 19, 6, 22, 12);
        eye.cubicTo(19, 18, 15, 19, 12, 19);
        eye.cubicTo(9, 19, 5, 18, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == Icon::EyeOff)
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case Icon::Picture:
    case Icon::PictureOff:
        // A framed picture: the sun and a hill; crossed out when the picture is missing.
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawEllipse(QPointF(9, 9), 2, 2);
        p.drawPolyline(QPolygonF({{21, 15}, {16, 10}, {5, 21}}));
        if (icon == Icon::PictureOff)
            p.drawLine(QPointF(2, 2), QPointF(22, 22));
        break;
    case Icon::Paperclip: {
        // Drawn upright, then laid at 45 degrees.
        p.translate(12, 12);
        p.rotate(45);
        p.translate(-12, -12);
        QPainterPath clip;
        clip.moveTo(15.5, 8);
        clip.lineTo(15.5, 17);
        clip.arcTo(QRectF(8, 13.5, 7.5, 7), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 3.5, 5, 5), 180, -180);
        clip.lineTo(13, 16);
        clip.arcTo(QRectF(10, 14.5, 3, 3), 0, -180);
        clip.lineTo(10, 9);
        p.drawPath(clip);
        break;
    }
    case Icon::File:
    case Icon::FileText:
    case Icon::FileAudio:
    case Icon::FileVideo:
    case Icon::FileArchive:
    case Icon::FileSheet:
    case Icon::FileCode: {
        // A page with its top right corner folded.
        QPainterPath page;
        page.moveTo(14, 3);
        page.lineTo(7, 3);
        page.arcTo(QRectF(5, 3, 4, 4), 90, 90);
        page.lineTo(5, 19);
        page.arcTo(QRectF(5, 17, 4, 4), 180, 90);
        page.lineTo(17, 21);
        page.arcTo(QRectF(15, 17, 4, 4), 270, 90);
        page.lineTo(19, 8);
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF({{14, 3}, {14, 8}, {19, 8}}));
        // The symbols sit high on the page, clear of an extension badge over its lower edge.
        p.translate(0, -2);
        switch (icon) {
        case Icon::FileText:
            p.drawLine(QPointF(9, 9), QPointF(11, 9));
            p.drawLine(QPointF(9, 13), QPointF(15, 13));
            p.drawLine(QPointF(9, 17), QPointF(15, 17));
            break;
        case Icon::FileAudio: {
            QPainterPath band;
            band.moveTo(8.5, 17);
            band.lineTo(8.5, 15);
            band.arcTo(QRectF(8.5, 11.5, 7, 7), 180, -180);
            band.lineTo(15.5, 17);
            p.drawPath(band);
            p.drawRoundedRect(QRectF(8.5, 15.5, 2, 3), 0.8, 0.8);
            p.drawRoundedRect(QRectF(13.5, 15.5, 2, 3), 0.8, 0.8);
            break;
        }
        case Icon::FileVideo:
            p.drawPolygon(QPolygonF({{10, 11}, {10, 18}, {15.5, 14.5}}));
            break;
        case Icon::FileArchive:
            for (int i = 0; i < 3; ++i) {
                p.drawLine(QPointF(9, 6.5 + 2.5 * i), QPointF(10, 6.5 + 2.5 * i));
                p.drawLine(QPointF(10.5, 7.75 + 2.5 * i), QPointF(11.5, 7.75 + 2.5 * i));
            }
            p.drawRoundedRect(QRectF(8.75, 14.5, 3, 4), 1, 1);
            break;
        case Icon::FileSheet:
            p.drawRect(QRectF(8, 11, 8, 7));
            p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
            p.drawLine(QPointF(11.5, 11), QPointF(11.5, 18));
            break;
        case Icon::FileCode:
            p.drawPolyline(QPolygonF({{10, 11.5}, {7.5, 14.5}, {10, 17.5}}));
            p.drawPolyline(QPolygonF({{14, 11.5}, {16.5, 14.5}, {14, 17.5}}));
            break;
        default:
            break;
        }
        break;
    }
    case Icon::FitView:
        p.drawPolyline(QPolygonF({{4, 9}, {4, 4}, {9, 4}}));
        p.drawPolyline(QPolygonF({{15, 4}, {20, 4}, {20, 9}}));
        p.drawPolyline(QPolygonF({{20, 15}, {20, 20}, {15, 20}}));
        p.drawPolyline(QPolygonF({{9, 20}, {4, 20}, {4, 15}}));
        break;
    case Icon::Magnifier:
        p.drawEllipse(QPointF(11, 11), 6.5, 6.5);
        p.drawLine(QPointF(15.8, 15.8), QPointF(20, 20));
        break;
    case Icon::Link: {
        // Two chain links across the diagonal, each open where the other passes through it.
        p.translate(12, 12);
        p.rotate(-45);
        QPainterPath links;
        links.moveTo(-1, -4);
        links.lineTo(-6, -4);
        links.arcTo(QRectF(-10, -4, 8, 8), 90, 180);
        links.lineTo(-1, 4);
        links.moveTo(1, 4);
        links.lineTo(6, 4);
        links.arcTo(QRectF(2, -4, 8, 8), -90, 180);
        links.lineTo(1, -4);
        p.drawPath(links);
        p.drawLine(QPointF(-4, 0), QPointF(4, 0));
        break;
    }
    }
    p.restore();
}

namespace {

// Pixmaps must not outlive the application that made them.
QHash<QString, QPixmap>& pixmapCache()
{
    static QHash<QString, QPixmap>* cache = [] {
        qAddPostRoutine([] { pixmapCache().clear(); });
        return new QHash<QString, QPixmap>;
    }();
    return *cache;
}

} // namespace

QPixmap iconPixmap(Icon icon, const QColor& color, int size, double strokeWidth)
{
    QHash<QString, QPixmap>& cache = pixmapCache();
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(int(icon)).arg(color.rgba()).arg(size).arg(strokeWidth);
    if (auto it = cache.constFind(key); it != cache.cend())
        return *it;
    const int scale = 2;
    QPixmap pm(size * scale, size * scale);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintIcon(p, icon, QRectF(0, 0, size * scale, size * scale), color, strokeWidth);
    }
    pm.setDevicePixelRatio(scale);
    cache.insert(key, pm);
    return pm;
}

QIcon lineIcon(Icon icon, const QColor& color, int size, const QColor& disabled)
{
    QIcon out;
    out.addPixmap(iconPixmap(icon, color, size), QIcon::Normal);
    out.addPixmap(iconPixmap(icon, color, size), QIcon::Active);
    out.addPixmap(iconPixmap(icon, disabled, size), QIcon::Disabled);
    return out;
}

QPainterPath boardGlyphPath(const QRectF& box)
{
    const double s = box.width() / 44;
    auto r = [&](double x, double y, double w, double h) {
        return QRectF(box.x() + (x - 10) * s, box.y() + (y - 10) * s, w * s, h * s);
    };
    QPainterPath path;
    path.addRoundedRect(r(14, 14, 16, 16), 3 * s, 3 * s);
    path.addRoundedRect(r(34, 14, 16, 16), 3 * s, 3 * s);
    path.addRoundedRect(r(14, 34, 36, 16), 3 * s, 3 * s);
    return path;
}

void paintBrandMark(QPainter& p, const QRectF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = box.width() / 64;
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, theme::brandBlue);
    g.setColorAt(0.5, theme::brandViolet);
    g.setColorAt(1, theme::brandOrange);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, 18 * s, 18 * s);
    p.setBrush(Qt::white);
    // The glyph's blocks sit at the same design coordinates on the 64 grid.
    auto r = [&](double x, double y, double w, double h) {
        return QRectF(box.x() + x * s, box.y() + y * s, w * s, h * s);
    };
    p.drawRoundedRect(r(14, 14, 16, 16), 3 * s, 3 * s);
    p.drawRoundedRect(r(34, 14, 16, 16), 3 * s, 3 * s);
    p.drawRoundedRect(r(14, 34, 36, 16), 3 * s, 3 * s);
    p.restore();
}

} // namespace pinora
