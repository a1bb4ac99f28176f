#include "canvas/selection/card_drag.h"

#include "canvas/canvas_view.h"
#include "canvas/selection/snap_guide_store.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QApplication>
#include <QWidget>

namespace pinora {

std::optional<QString> dropBoardMarkerAt(const QPoint& global)
{
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
        const QVariant v = w->property(kDropBoardIdProperty);
        if (v.isValid() && !v.toString().isEmpty())
            return v.toString();
    }
    return std::nullopt;
}

CardDrag::CardDrag(BoardStore& store, CanvasView& canvas, SnapGuideStore& guides)
    : m_store(store), m_canvas(canvas), m_guides(guides), m_marker(&dropBoardMarkerAt)
{
}

bool CardDrag::commandHeld(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

void CardDrag::start(const QStringList& ids, const QPointF& pressViewPoint, Qt::KeyboardModifiers modifiers)
{
    if (m_onStart)
        m_onStart();
    m_boardId = m_canvas.boardId();
    m_active = true;
    m_off = commandHeld(modifiers);
    m_ids.clear();
    m_kinds.clear();
    m_startPositions.clear();
    m_lastPositions.clear();
    const State& s = m_store.state();
    for (const QString& id : ids)
        if (const auto found = findNode(s, m_boardId, id)) {
            m_ids << id;
            m_kinds.push_back(found->node->type);
            m_startPositions.insert(id, found->node->position);
        }
    m_pressCanvas = m_canvas.toCanvas(pressViewPoint);
    m_lastView = pressViewPoint;
    m_store.beginGesture();
    if (modifiers & Qt::AltModifier) {
        DuplicateOptions options;
        options.offset = {0, 0};
        options.select = false;
        m_store.duplicateNodes(m_boardId, m_ids, options);
    }
}

void CardDrag::move(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers)
{
    if (!m_active)
        return;
    m_off = commandHeld(modifiers);
    m_lastView = viewPoint;
    step(viewPoint);
}

void CardDrag::modifiersChanged(Qt::KeyboardModifiers modifiers)
{
    if (!m_active || commandHeld(modifiers) == m_off)
        return;
    m_off = commandHeld(modifiers);
    step(m_lastView);
}

void CardDrag::step(const QPointF& viewPoint)
{
    const QPointF delta = m_canvas.toCanvas(viewPoint) - m_pressCanvas;
    m_changes.clear();
    for (const QString& id : std::as_const(m_ids)) {
        const Point from = m_startPositions.value(id);
        NodeChange c;
        c.kind = NodeChange::Kind::position;
        c.id = id;
        c.position = Point{from.x + delta.x(), from.y + delta.y()};
        c.dragging = true;
        m_changes.push_back(std::move(c));
    }
    if (m_off) {
        m_guides.clear();
    } else {
        snapChanges(nodesOf(m_store.state(), m_boardId), m_changes, m_canvas.liveViewport().zoom,
                    m_stepGuides);
        m_guides.setGuides(m_stepGuides);
    }
    for (const NodeChange& c : m_changes)
        m_lastPositions.insert(c.id, *c.position);
    m_store.applyNodeChanges(m_boardId, m_changes);
    const std::optional<DropTarget> target = targetAt(viewPoint);
    if (m_store.state().dropTarget != target)
        m_store.setDropTarget(target);
}

std::optional<DropTarget> CardDrag::targetAt(const QPointF& viewPoint) const
{
    DropProbe probe;
    probe.markerBoardId =
        m_marker ? m_marker(m_canvas.viewport()->mapToGlobal(viewPoint.toPoint())) : std::nullopt;
    if (m_rowsAbove)
        probe.rowsAbove = [&](const Node& column) { return m_rowsAbove(column, viewPoint); };
    const QPointF p = m_canvas.toCanvas(viewPoint);
    return dropTargetAt(m_store.state(), {p.x(), p.y()}, probe, m_ids, m_kinds);
}

std::optional<DropTarget> CardDrag::columnTargetAt(const QPointF& viewPoint,
                                                   std::optional<NodeType> kind) const
{
    DropProbe probe;
    if (m_rowsAbove)
        probe.rowsAbove = [&](const Node& column) { return m_rowsAbove(column, viewPoint); };
    const QPointF p = m_canvas.toCanvas(viewPoint);
    std::vector<NodeType> kinds;
    if (kind)
        kinds.push_back(*kind);
    auto target = dropTargetAt(m_store.state(), {p.x(), p.y()}, probe, {}, kinds);
    if (target && !target->index)
        target.reset(); // new cards go into columns only
    return target;
}

void CardDrag::stop(const QPointF& viewPoint)
{
    if (!m_active)
        return;
    m_active = false;
    m_off = false;
    m_guides.clear();
    // The cards are no longer being dragged.
    m_changes.clear();
    for (const QString& id : std::as_const(m_ids))
        if (const auto found = findNode(m_store.state(), m_boardId, id)) {
            NodeChange c;
            c.kind = NodeChange::Kind::position;
            c.id = id;
            c.position = found->node->position;
            c.dragging = false;
            m_changes.push_back(std::move(c));
        }
    if (!m_changes.empty())
        m_store.applyNodeChanges(m_boardId, m_changes);
    const std::optional<DropTarget> target = targetAt(viewPoint);
    if (m_store.state().dropTarget)
        m_store.setDropTarget(std::nullopt);
    const State& s = m_store.state();
    if (target && !target->index) {
        // Into a board (a tile or a breadcrumb): centred in the window's view of that board.
        const Viewport v = s.viewportByBoard.value(target->boardId, Viewport{});
        m_store.moveNodes(m_boardId, m_ids, target->boardId, centerOf(v, m_canvas.viewport()->size()));
    } else if (target) {
        m_store.moveNodes(m_boardId, m_ids, target->boardId, {0, 0}, target->index);
    } else {
        // The final, snapped position, recorded.
        for (const QString& id : std::as_const(m_ids)) {
            const auto found = findNode(m_store.state(), m_boardId, id);
            const Point at =
                found ? found->node->position : m_lastPositions.value(id, m_startPositions.value(id));
            m_store.updateNodePosition(m_boardId, id, at);
        }
    }
    m_store.endGesture();
}

} // namespace pinora
