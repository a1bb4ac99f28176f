#include "canvas/selection/canvas_interaction.h"

#include "canvas/canvas_view.h"
#include "document/board_store.h"
#include "document/card_geometry.h"
#include "document/selectors.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>

namespace pinora {

CanvasInteraction::CanvasInteraction(BoardStore& store, CanvasView& canvas)
    : QObject(&canvas), m_store(store), m_canvas(canvas), m_scene(canvas.scene()),
      m_guideItem(new SnapGuideItem(m_guides, canvas.overlayLayer())), m_drag(store, canvas, m_guides),
      m_rectangle(store, canvas), m_box(new SelectionBox(canvas, m_drag, canvas.overlayLayer()))
{
    canvas.installEventFilter(this);
    canvas.setPointerGestures(this);
    canvas.setSelectionBoxTest([this](const QPoint& viewPoint) {
        return m_box->isVisible() && m_box->rect().contains(m_canvas.toCanvas(viewPoint));
    });
    // Tools and files dragged over a column go in at the rows' insertion point.
    canvas.setColumnTargetResolver([this](const QPoint& viewPoint, std::optional<NodeType> kind) {
        return m_drag.columnTargetAt(viewPoint, kind);
    });
    connect(&store, &BoardStore::stateChanged, this, [this] {
        if (m_box->isVisible())
            followSelection();
    });
}

void CanvasInteraction::followSelection()
{
    std::vector<NodePtr> selected;
    if (m_store.state().currentBoardId == m_canvas.boardId())
        for (const NodePtr& n : nodesOf(m_store.state(), m_canvas.boardId()))
            if (n->selected)
                selected.push_back(n);
    m_box->showAround(boundsOf(selected));
}

CanvasInteraction::~CanvasInteraction()
{
    // The guide item lives in the canvas's scene, which goes first when the canvas goes.
    if (m_scene) {
        m_canvas.setPointerGestures(nullptr);
        delete m_guideItem;
        delete m_box;
    }
}

bool CanvasInteraction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_canvas && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return keyEvent(static_cast<QKeyEvent*>(event));
    return false;
}

void CanvasInteraction::pressStarting(QPointF viewPos)
{
    // A press anywhere but on the selection box puts the box away.
    if (m_box->isVisible() && !m_box->rect().contains(m_canvas.toCanvas(viewPos)))
        m_box->hide();
}

void CanvasInteraction::moved(const PointerPress& press, QPointF pos, Qt::KeyboardModifiers modifiers)
{
    if (press.kind == PressKind::Card) {
        if (!m_drag.active()) {
            if (!press.pastDragSlop(pos))
                return;
            const auto found = findNode(m_store.state(), m_canvas.boardId(), press.cardId);
            if (!found || !found->node->draggable)
                return;
            // Dragging an unselected card selects it first; a selected one brings the rest.
            QStringList ids;
            if (!found->node->selected) {
                m_store.selectNodes(m_canvas.boardId(), {press.cardId});
                ids = {press.cardId};
            } else {
                for (const NodePtr& n : nodesOf(m_store.state(), m_canvas.boardId()))
                    if (n->selected && n->draggable)
                        ids << n->id;
            }
            m_canvas.viewport()->setCursor(Qt::ClosedHandCursor);
            m_drag.start(ids, press.pos, modifiers);
        }
        m_drag.move(pos, modifiers);
    } else if (press.kind == PressKind::Pane) {
        if (!m_rectangle.active()) {
            if (!press.pastClickSlop(pos))
                return;
            m_rectangle.start(press.pos);
        }
        m_rectangle.move(pos);
    }
}

void CanvasInteraction::released(const PointerPress& press, QPointF pos)
{
    if (press.kind == PressKind::Card && m_drag.active()) {
        m_drag.stop(pos);
        m_canvas.viewport()->unsetCursor();
    } else if (press.kind == PressKind::Pane && m_rectangle.active()) {
        // The box goes around the selection once the release has been handled.
        if (m_rectangle.finish(pos))
            QMetaObject::invokeMethod(this, &CanvasInteraction::followSelection, Qt::QueuedConnection);
        else
            m_box->hide();
    }
}

void CanvasInteraction::cancelled()
{
    if (m_drag.active()) {
        m_drag.stop(m_drag.lastViewPoint());
        m_canvas.viewport()->unsetCursor();
    }
    m_rectangle.cancel();
}

bool CanvasInteraction::keyEvent(QKeyEvent* e)
{
    if (m_drag.active()) {
        // Platforms differ in whether a modifier key's own event counts it as held: the key
        // itself says which.
        Qt::KeyboardModifiers modifiers = e->modifiers();
        const bool down = e->type() == QEvent::KeyPress;
        if (e->key() == Qt::Key_Control)
            modifiers.setFlag(Qt::ControlModifier, down);
        if (e->key() == Qt::Key_Meta)
            modifiers.setFlag(Qt::MetaModifier, down);
        m_drag.modifiersChanged(modifiers);
    }
    if (e->type() != QEvent::KeyPress || m_canvas.editingText())
        return false;
    const int key = e->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QStringList ids = selectedIds(nodesOf(m_store.state(), m_canvas.boardId()));
    if (ids.isEmpty())
        return false;
    // Each press is one undo step for all the selected cards; these moves do not snap.
    const double step = e->modifiers() & Qt::ShiftModifier ? kArrowStepShift : kArrowStep;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
    m_store.beginGesture();
    for (const QString& id : ids)
        if (const auto found = findNode(m_store.state(), m_canvas.boardId(), id))
            m_store.updateNodePosition(m_canvas.boardId(), id,
                                       {found->node->position.x + dx, found->node->position.y + dy});
    m_store.endGesture();
    return true;
}

} // namespace pinora
