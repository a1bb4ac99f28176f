#include "cards/todo/todo_item_drag.h"

#include "canvas/canvas_view.h"
#include "cards/column/column_rows.h"
#include "cards/shell/drag_ghost.h"
#include "cards/shell/item_drag_support.h"
#include "cards/todo/todo_view.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QPainter>

#include <cmath>

namespace pinora {

TodoItemDrag::TodoItemDrag(TodoView& card) : m_card(card) {}

TodoItemDrag::~TodoItemDrag()
{
    if (m_phase != Phase::Dragging)
        return;
    // The card goes mid-drag: close the gesture once the canvas has finished with its views.
    cleanUp();
    closeItemDragGesture(*m_card.context().store, true);
}

QRectF TodoItemDrag::rowScreenBox(int row) const
{
    const CanvasView& canvas = *m_card.context().canvas;
    const QRectF r = m_card.rowRect(row);
    const QPointF topLeft = canvas.toView(m_card.mapToScene(r.topLeft()));
    const double zoom = canvas.liveViewport().zoom;
    return QRectF(canvas.viewport()->mapToGlobal(topLeft), r.size() * zoom);
}

void TodoItemDrag::press(const QString& itemId, const QPoint& global)
{
    const int row = todo::indexOf(m_card.items(), itemId);
    if (m_phase == Phase::Dragging || row < 0 || !m_card.context().canvas)
        return;
    m_phase = Phase::Pressed;
    m_id = itemId;
    m_pressGlobal = global;
    m_grabOffset = QPointF(global) - rowScreenBox(row).topLeft();
}

bool TodoItemDrag::move(const QPoint& global)
{
    if (m_phase == Phase::Pressed) {
        const QPointF d = QPointF(global - m_pressGlobal);
        if (std::hypot(d.x(), d.y()) < kThreshold)
            return false;
        if (todo::indexOf(m_card.items(), m_id) < 0) {
            m_phase = Phase::Idle;
            return false;
        }
        start();
    }
    if (m_phase != Phase::Dragging)
        return false;
    placeGhost(global);
    // Over the card a reorder is under way; elsewhere the board, column or header entry below.
    BoardStore& store = *m_card.context().store;
    std::optional<DropTarget> target;
    if (!insideCard(global))
        target = childDropTargetAt(*m_card.context().canvas, global, NodeType::todo);
    if (store.state().dropTarget != target)
        store.setDropTarget(target);
    return true;
}

void TodoItemDrag::start()
{
    m_phase = Phase::Dragging;
    m_card.context().store->beginGesture();
    // The ghost is the row as drawn now, at the canvas zoom.
    const CanvasView& canvas = *m_card.context().canvas;
    const int row = todo::indexOf(m_card.items(), m_id);
    const double zoom = canvas.liveViewport().zoom;
    const QSizeF box = m_card.rowRect(row).size() * zoom;
    auto* ghost = new DragGhost(canvas.window(), box, [&](QPainter& p) {
        p.scale(zoom, zoom);
        m_card.paintRow(p, row, QPointF(0, 0), true);
    });
    ghost->setObjectName(QStringLiteral("todoDragGhost"));
    m_ghost = ghost;
    ghost->show();
    ghost->raise();
    m_card.update();
    m_cancelWatch.watch(true);
}

void TodoItemDrag::placeGhost(const QPoint& global)
{
    if (m_ghost)
        m_ghost->placeAt(QPointF(global) - m_grabOffset);
}

bool TodoItemDrag::insideCard(const QPoint& global) const
{
    const CanvasView& canvas = *m_card.context().canvas;
    const QPointF scenePoint = canvas.mapToScene(canvas.viewport()->mapFromGlobal(global));
    return QRectF(QPointF(0, 0), m_card.cardSize()).contains(m_card.mapFromScene(scenePoint));
}

int TodoItemDrag::rowsAbove(const QPoint& global) const
{
    int above = 0;
    for (int i = 0; i < m_card.rowCount(); ++i)
        if (rowScreenBox(i).center().y() < global.y())
            ++above;
    return above;
}

bool TodoItemDrag::release(const QPoint& global)
{
    if (m_phase != Phase::Dragging) {
        m_phase = Phase::Idle;
        return false;
    }
    drop(global);
    return true;
}

void TodoItemDrag::drop(const QPoint& global)
{
    BoardStore& store = *m_card.context().store;
    const CanvasView& canvas = *m_card.context().canvas;
    const QString id = m_id;
    const bool inside = insideCard(global);
    const int above = inside ? rowsAbove(global) : 0;
    const std::optional<DropTarget> target =
        inside ? std::nullopt : childDropTargetAt(canvas, global, NodeType::todo);
    const bool onCanvas = overCanvas(canvas, global);
    const QPointF cornerView = canvas.viewport()->mapFromGlobal(QPointF(global) - m_grabOffset);
    cleanUp();
    if (store.state().dropTarget)
        store.setDropTarget(std::nullopt);

    const todo::Items items = m_card.items();
    const int from = todo::indexOf(items, id);
    if (from >= 0 && inside) {
        if (const auto to = todo::reorderIndex(from, above))
            m_card.commitItems(todo::moved(items, from, *to));
    } else if (from >= 0 && (target || onCanvas)) {
        // The item becomes a checklist of its own, keeping its id, text and state.
        AddNodeOptions options;
        options.focus = false;
        DataPatch data;
        data.items = todo::Items{items[size_t(from)]};
        options.data = data;
        QString board;
        QString made;
        if (target && target->index) {
            board = target->boardId;
            options.index = target->index;
            made = store.addNode(board, NodeType::todo, {0, 0}, options);
        } else if (target) {
            board = target->boardId;
            const Viewport v = store.state().viewportByBoard.value(board, Viewport{});
            made = store.addNode(board, NodeType::todo, centerOf(v, canvas.viewport()->size()), options);
        } else {
            board = store.state().currentBoardId;
            const QPointF corner = canvas.toCanvas(cornerView);
            made = store.addNode(board, NodeType::todo,
                                 {corner.x() + kNewCardHalfWidth, corner.y() + kNewCardTopOffset}, options);
        }
        // A board that refused the card keeps the item here.
        if (findNode(store.state(), board, made))
            m_card.commitItems(todo::without(m_card.items(), todo::indexOf(m_card.items(), id)));
    }
    m_card.update();
    store.endGesture();
}

void TodoItemDrag::cancel()
{
    if (m_phase != Phase::Dragging) {
        m_phase = Phase::Idle;
        return;
    }
    cleanUp();
    m_card.update();
    closeItemDragGesture(*m_card.context().store);
}

void TodoItemDrag::cleanUp()
{
    m_phase = Phase::Idle;
    m_cancelWatch.watch(false);
    delete m_ghost.data();
}

} // namespace pinora
