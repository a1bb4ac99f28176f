#include "cards/column/child_item_drag.h"

#include "canvas/canvas_view.h"
#include "cards/column/column_rows.h"
#include "cards/column/column_view.h"
#include "cards/shell/drag_ghost.h"
#include "cards/shell/item_drag_support.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

// Paints an item and its visible children (fields included) as the scene would.
void paintTree(QPainter& p, QGraphicsItem* item, const QTransform& toTarget)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    p.save();
    p.setTransform(toTarget, false);
    p.setOpacity(p.opacity() * item->opacity());
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    option.state = QStyle::State_Enabled;
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
        item->paint(&p, &option, nullptr);
    QList<QGraphicsItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        return a->zValue() < b->zValue();
    });
    for (QGraphicsItem* child : std::as_const(children))
        paintTree(p, child, child->itemTransform(item) * toTarget);
    p.restore();
}

} // namespace

ChildItemDrag::ChildItemDrag(ColumnView& column) : m_column(column) {}

ChildItemDrag::~ChildItemDrag()
{
    if (m_phase != Phase::Dragging)
        return;
    // The column goes mid-drag (its board was left, or it was deleted): close the gesture once
    // the canvas has finished with its items.
    cleanUp();
    closeItemDragGesture(*m_column.context().store, true);
}

QRectF ChildItemDrag::screenBox() const
{
    const CanvasView& canvas = *m_column.context().canvas;
    const QPointF topLeft = canvas.toView(m_item->mapToScene(QPointF(0, 0)));
    const double zoom = canvas.liveViewport().zoom;
    return QRectF(canvas.viewport()->mapToGlobal(topLeft), m_item->cardSize() * zoom);
}

void ChildItemDrag::press(const QString& itemId, CardView* item, const QPoint& global)
{
    if (m_phase == Phase::Dragging || !item)
        return;
    m_phase = Phase::Pressed;
    m_id = itemId;
    m_item = item;
    m_kind = item->node()->type;
    m_pressGlobal = global;
    m_grabOffset = QPointF(global) - screenBox().topLeft();
}

bool ChildItemDrag::move(const QPoint& global)
{
    if (m_phase == Phase::Pressed) {
        const QPointF d = QPointF(global - m_pressGlobal);
        if (std::hypot(d.x(), d.y()) < kThreshold)
            return false;
        if (!m_item) {
            m_phase = Phase::Idle;
            return false;
        }
        start();
    }
    if (m_phase != Phase::Dragging)
        return false;
    placeGhost(global);
    track(global);
    return true;
}

void ChildItemDrag::start()
{
    m_phase = Phase::Dragging;
    m_column.context().store->beginGesture();
    // The ghost is drawn from the item as it is now, at the canvas zoom.
    const CanvasView& canvas = *m_column.context().canvas;
    const double zoom = canvas.liveViewport().zoom;
    const QSizeF box = m_item->cardSize() * zoom;
    auto* ghost = new DragGhost(
        canvas.window(), box, [&](QPainter& p) { paintTree(p, m_item, QTransform::fromScale(zoom, zoom)); });
    ghost->setObjectName(QStringLiteral("childDragGhost"));
    m_ghost = ghost;
    ghost->show();
    ghost->raise();
    m_item->setOpacity(kItemOpacity);
    m_cancelWatch.watch(true);
}

void ChildItemDrag::placeGhost(const QPoint& global)
{
    if (m_ghost)
        m_ghost->placeAt(QPointF(global) - m_grabOffset);
}

void ChildItemDrag::track(const QPoint& global)
{
    BoardStore& store = *m_column.context().store;
    const std::optional<DropTarget> target = childDropTargetAt(*m_column.context().canvas, global, m_kind);
    if (store.state().dropTarget != target)
        store.setDropTarget(target);
}

bool ChildItemDrag::release(const QPoint& global)
{
    const Phase phase = m_phase;
    if (phase != Phase::Dragging) {
        m_phase = Phase::Idle;
        return false;
    }
    placeGhost(global);
    drop(global);
    return true;
}

void ChildItemDrag::drop(const QPoint& global)
{
    BoardStore& store = *m_column.context().store;
    const CanvasView& canvas = *m_column.context().canvas;
    const QString from = m_column.boardId();
    const QString id = m_id;
    const std::optional<DropTarget> target = childDropTargetAt(canvas, global, m_kind);
    const bool onCanvas = overCanvas(canvas, global);
    const QPointF cornerView = canvas.viewport()->mapFromGlobal(QPointF(global) - m_grabOffset);
    // The ghost and the listeners go before the store changes the items under them.
    cleanUp();
    if (store.state().dropTarget)
        store.setDropTarget(std::nullopt);
    if (target && target->boardId == from && target->index) {
        store.reorderNode(from, id, *target->index);
    } else if (target && !target->index) {
        // Into a board: centred in the window's view of it.
        const State& s = store.state();
        const Viewport v = s.viewportByBoard.value(target->boardId, Viewport{});
        store.moveNodes(from, {id}, target->boardId, centerOf(v, canvas.viewport()->size()));
    } else if (target) {
        store.moveNodes(from, {id}, target->boardId, {0, 0}, target->index);
    } else if (onCanvas) {
        // Onto the canvas, its top-left corner where the ghost's was.
        const QPointF at = canvas.toCanvas(cornerView);
        const QString board = store.state().currentBoardId;
        store.moveNodes(from, {id}, board, {at.x(), at.y()});
        if (findNode(store.state(), board, id))
            store.updateNodePosition(board, id, {std::floor(at.x() + 0.5), std::floor(at.y() + 0.5)});
    }
    store.endGesture();
}

void ChildItemDrag::cancel()
{
    if (m_phase != Phase::Dragging) {
        m_phase = Phase::Idle;
        return;
    }
    cleanUp();
    closeItemDragGesture(*m_column.context().store);
}

void ChildItemDrag::itemsChanged()
{
    if (m_phase == Phase::Idle)
        return;
    const auto& rows = m_column.rows();
    const bool present =
        std::any_of(rows.begin(), rows.end(), [this](const ColumnView::Row& r) { return r.id == m_id; });
    if (!present)
        cancel();
}

void ChildItemDrag::cleanUp()
{
    m_phase = Phase::Idle;
    m_cancelWatch.watch(false);
    delete m_ghost.data();
    if (m_item)
        m_item->setOpacity(1);
}

} // namespace pinora
