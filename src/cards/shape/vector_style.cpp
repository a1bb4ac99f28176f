#include "cards/shape/vector_style.h"

#include "canvas/theme.h"

#include <QPainter>

namespace pinora {

namespace {
constexpr CapKind kCaps[] = {
    {"none", "None"}, {"arrow", "Arrow"}, {"openArrow", "Open arrow"}, {"dot", "Dot"}, {"bar", "Bar"},
};
} // namespace

std::span<const CapKind> capKinds()
{
    return kCaps;
}

ResizeHandles::Options boxHandles(double minSize)
{
    ResizeHandles::Options o;
    o.sides = ResizeHandles::Left | ResizeHandles::Right | ResizeHandles::Top | ResizeHandles::Bottom;
    o.corners = true;
    o.minWidth = minSize;
    o.minHeight = minSize;
    return o;
}

void paintSelectionRing(QPainter& p, const QSizeF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is centred 5 units out, so the ring covers 4 to 6 units outside the box.
    p.drawRoundedRect(QRectF(QPointF(0, 0), box).adjusted(-5, -5, 5, 5), 6 + 1, 6 + 1);
    p.restore();
}

} // namespace pinora
