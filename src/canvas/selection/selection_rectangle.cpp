#include "canvas/selection/selection_rectangle.h"

#include "canvas/canvas_view.h"
#include "canvas/selection/selection_rules.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QGraphicsScene>
#include <QPen>

namespace pinora {

SelectionRectangle::SelectionRectangle(BoardStore& store, CanvasView& canvas)
    : m_store(store), m_canvas(canvas), m_scene(canvas.scene())
{
}

SelectionRectangle::~SelectionRectangle()
{
    if (m_scene)
        delete m_item;
}

void SelectionRectangle::start(const QPointF& viewPoint)
{
    const QPointF p = m_canvas.toCanvas(viewPoint);
    m_start = {p.x(), p.y()};
    m_active = true;
    if (!m_item) {
        m_item = new QGraphicsRectItem(m_canvas.overlayLayer());
        QPen pen(theme::withAlpha(theme::accent, 0.6), 1); // #7c6cf699
        pen.setCosmetic(true);
        m_item->setPen(pen);
        m_item->setBrush(theme::withAlpha(theme::accent, 0.08)); // #7c6cf614
        m_item->setAcceptedMouseButtons(Qt::NoButton);
    }
    m_item->setRect(QRectF(p, QSizeF()));
    m_item->show();
}

void SelectionRectangle::move(const QPointF& viewPoint)
{
    if (!m_active)
        return;
    const QPointF p = m_canvas.toCanvas(viewPoint);
    const Rect r = spannedRect(m_start, {p.x(), p.y()});
    m_item->setRect(QRectF(r.x, r.y, r.width, r.height));
    const NodeList cards = nodesOf(m_store.state(), m_canvas.boardId());
    const QStringList touched = cardsTouchedBy(cards, r);
    if (!selectionEquals(cards, touched))
        m_store.selectNodes(m_canvas.boardId(), touched);
}

bool SelectionRectangle::finish(const QPointF& viewPoint)
{
    if (!m_active)
        return false;
    m_active = false;
    m_item->hide();
    const QPointF p = m_canvas.toCanvas(viewPoint);
    const NodeList cards = nodesOf(m_store.state(), m_canvas.boardId());
    const QStringList ids = cardsSelectedBy(cards, spannedRect(m_start, {p.x(), p.y()}));
    if (!selectionEquals(cards, ids))
        m_store.selectNodes(m_canvas.boardId(), ids);
    return !ids.isEmpty();
}

void SelectionRectangle::cancel()
{
    m_active = false;
    if (m_item)
        m_item->hide();
}

} // namespace pinora
