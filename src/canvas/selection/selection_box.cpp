#include "canvas/selection/selection_box.h"

#include "canvas/canvas_view.h"
#include "canvas/selection/card_drag.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QGraphicsSceneMouseEvent>
#include <QPen>

namespace pinora {

SelectionBox::SelectionBox(CanvasView& canvas, CardDrag& drag, QGraphicsItem* overlay)
    : QGraphicsRectItem(overlay), m_canvas(canvas), m_drag(drag)
{
    QPen pen(theme::withAlpha(theme::accent, 0.6), 1);
    pen.setCosmetic(true);
    setPen(pen);
    setBrush(theme::withAlpha(theme::accent, 0.08));
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::OpenHandCursor);
    hide();
}

void SelectionBox::showAround(const std::optional<Rect>& bounds)
{
    if (!bounds) {
        hide();
        return;
    }
    setRect(QRectF(bounds->x, bounds->y, bounds->width, bounds->height)
                .adjusted(-kMargin, -kMargin, kMargin, kMargin));
    show();
}

QPointF SelectionBox::viewPoint(const QGraphicsSceneMouseEvent* event) const
{
    return m_canvas.viewport()->mapFromGlobal(event->screenPos());
}

void SelectionBox::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressView = viewPoint(event);
    event->setAccepted(m_pressed);
}

void SelectionBox::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF at = viewPoint(event);
    if (!m_drag.active()) {
        if ((at - m_pressView).manhattanLength() <= 1)
            return;
        QStringList ids;
        for (const NodePtr& n : nodesOf(m_canvas.store().state(), m_canvas.boardId()))
            if (n->selected && n->draggable)
                ids << n->id;
        if (ids.isEmpty())
            return;
        m_drag.start(ids, m_pressView, event->modifiers());
    }
    m_drag.move(at, event->modifiers());
}

void SelectionBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressed = false;
    if (m_drag.active())
        m_drag.stop(viewPoint(event));
}

} // namespace pinora
