#include "canvas/selection/snap_guide_item.h"

#include "canvas/selection/snap_guide_store.h"
#include "canvas/theme.h"

#include <QPainter>

namespace pinora {

SnapGuideItem::SnapGuideItem(SnapGuideStore& store, QGraphicsItem* overlay)
    : QGraphicsItem(overlay), m_store(store)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    m_connection = QObject::connect(&m_store, &SnapGuideStore::guidesChanged, [this] { follow(); });
    follow();
}

SnapGuideItem::~SnapGuideItem()
{
    QObject::disconnect(m_connection);
}

void SnapGuideItem::follow()
{
    prepareGeometryChange();
    QRectF bounds;
    for (const SnapGuide& g : m_store.guides()) {
        const QRectF r = g.axis == SnapGuide::Axis::x ? QRectF(g.at, g.from, 0, g.to - g.from)
                                                      : QRectF(g.from, g.at, g.to - g.from, 0);
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    // A little room so the 1-pixel line is inside the bounds at any zoom.
    m_bounds = m_store.guides().empty() ? QRectF() : bounds.adjusted(-2, -2, 2, 2);
    update();
}

void SnapGuideItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen pen(theme::accent, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    for (const SnapGuide& g : m_store.guides()) {
        if (g.axis == SnapGuide::Axis::x)
            painter->drawLine(QPointF(g.at, g.from), QPointF(g.at, g.to));
        else
            painter->drawLine(QPointF(g.from, g.at), QPointF(g.to, g.at));
    }
}

} // namespace pinora
