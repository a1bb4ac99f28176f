#include "canvas/plain_card_view.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/theme.h"
#include "document/card_geometry.h"

#include <QPainter>

namespace pinora {

QSizeF PlainCardView::cardSize() const
{
    const Size size = pinora::cardSize(*node());
    return {std::max(size.width, 40.0), std::max(size.height, 40.0)};
}

void PlainCardView::paintCard(QPainter& painter, const QStyleOptionGraphicsItem*)
{
    const QRectF box(QPointF(0, 0), cardSize());
    painter.setRenderHint(QPainter::Antialiasing);
    theme::paintShadow(painter, box, theme::radius::card, theme::Shadow::Card);
    painter.setPen(node()->selected ? QPen(theme::accent, 2) : QPen(theme::line, 1));
    painter.setBrush(theme::card);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::card, theme::radius::card);
    painter.setPen(theme::inkMuted);
    painter.setFont(theme::uiFont(13, 500));
    painter.drawText(box.adjusted(12, 8, -12, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     cardKindName(node()->type));
}

} // namespace pinora
