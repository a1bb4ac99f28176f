#include "cards/export/figure_svg.h"

#include "canvas/shapes/line_drawing.h"
#include "canvas/shapes/shape_outline.h"
#include "cards/drawing/stroke_geometry.h"
#include "document/card_geometry.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace pinora {

QByteArray figureSvg(const Node& node)
{
    if (node.type != NodeType::shape && node.type != NodeType::line && node.type != NodeType::drawing)
        return {};
    const Size size = cardSize(node);
    const double w = std::max(1.0, size.width);
    const double h = std::max(1.0, size.height);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(qCeil(w), qCeil(h)));
    svg.setViewBox(QRectF(0, 0, w, h));
    svg.setResolution(96);
    {
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        if (const auto* shape = node.dataAs<ShapeData>()) {
            drawShape(p, *shape, w, h);
        } else if (const auto* line = node.dataAs<LineData>()) {
            drawLine(p, *line, w, h);
        } else if (const auto* drawing = node.dataAs<DrawingData>()) {
            const double nw = drawing->naturalWidth > 0 ? drawing->naturalWidth : w;
            const double nh = drawing->naturalHeight > 0 ? drawing->naturalHeight : h;
            p.scale(w / nw, h / nh);
            for (const Stroke& stroke : drawing->strokes) {
                if (stroke.points.size() < 2)
                    continue;
                p.setPen(strokePen(stroke));
                p.setBrush(Qt::NoBrush);
                p.drawPath(strokePath(stroke.points));
            }
        }
    }
    return buffer.data();
}

} // namespace pinora
