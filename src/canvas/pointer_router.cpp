#include "canvas/pointer_router.h"

#include "canvas/canvas_view.h"
#include "canvas/card_focus.h"
#include "canvas/card_view.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QGraphicsScene>
#include <QMouseEvent>

namespace pinora {

PressKind classifyPress(const PressFacts& f)
{
    const bool primary = f.button == Qt::LeftButton;
    if (f.button == Qt::RightButton && (f.onCard || f.onSelectionBox))
        return PressKind::Menu;
    if (f.button == Qt::MiddleButton || f.button == Qt::RightButton || (primary && f.spaceHeld))
        return PressKind::Pan;
    if (!primary || f.drawing)
        return PressKind::Item;
    if (f.itemOwnsPointer || (f.onCard && f.cardWantsPointer))
        return PressKind::Item;
    return f.onCard ? PressKind::Card : PressKind::Pane;
}

bool PointerRouter::itemOwnsPointer(const QPoint& viewPoint) const
{
    // Parts of a card that are items of their own (resize handles, fields being edited) take
    // their presses themselves; the card body is the canvas's.
    QGraphicsItem* top = m_canvas.itemAt(viewPoint);
    if (!top || top == m_canvas.overlayLayer() || dynamic_cast<CardView*>(top))
        return false;
    return top->acceptedMouseButtons() & Qt::LeftButton;
}

void PointerRouter::endGestures()
{
    if (m_press && m_press->gestures && m_gestures)
        m_gestures->cancelled();
}

void PointerRouter::reset()
{
    endGestures();
    m_press.reset();
}

void PointerRouter::focusLost()
{
    m_spaceHeld = false;
    // The release may never come (another window took over): what the press began ends where
    // the pointer was last seen.
    if (m_gestures)
        m_gestures->cancelled();
    if (m_press)
        m_press->gestures = false;
}

bool PointerRouter::press(QMouseEvent* event, bool gestures)
{
    // A second button going down ends what the first one began.
    endGestures();
    m_press.reset();
    const QPointF pos = event->position();
    const QPoint p = pos.toPoint();
    if (gestures && m_gestures)
        m_gestures->pressStarting(pos);

    const bool drawing = m_canvas.drawingMode();
    CardView* card = drawing ? nullptr : m_canvas.cardAt(p);
    PressFacts facts;
    facts.button = event->button();
    facts.spaceHeld = m_spaceHeld;
    facts.drawing = drawing;
    facts.onCard = card;
    facts.itemOwnsPointer = itemOwnsPointer(p);
    facts.cardWantsPointer = card && card->wantsPointerAt(card->mapFromScene(m_canvas.mapToScene(p)));
    facts.onSelectionBox = m_canvas.m_selectionBoxAt && m_canvas.m_selectionBoxAt(p);

    PointerPress press;
    press.kind = classifyPress(facts);
    press.button = event->button();
    press.modifiers = event->modifiers();
    press.pos = pos;
    press.gestures = gestures;
    switch (press.kind) {
    case PressKind::Item:
        m_press = press;
        return false;
    case PressKind::Menu:
        // Over a card or the selection box the menu opens at the press itself.
        if (auto request = m_canvas.resolveMenuRequest(p, true))
            m_canvas.openMenu(*request, event->globalPosition().toPoint());
        event->accept();
        return true;
    case PressKind::Pan:
        m_press = press;
        m_lastPanPos = p;
        m_canvas.stopAnimation();
        event->accept();
        return true;
    case PressKind::Card:
    case PressKind::Pane:
        break;
    }
    // Let a field being edited lose the focus (it commits) before the press acts.
    if (m_canvas.scene()->focusItem())
        m_canvas.scene()->setFocusItem(nullptr);
    m_canvas.setFocus(Qt::MouseFocusReason);
    m_canvas.cardFocus().pressed(card);
    press.card = card;
    press.cardId = card ? card->nodeId() : QString();
    m_press = press;
    event->accept();
    return true;
}

bool PointerRouter::move(QMouseEvent* event)
{
    if (!m_press)
        return false;
    const QPointF pos = event->position();
    switch (m_press->kind) {
    case PressKind::Pan: {
        if (!m_press->moved && !m_press->pastDragSlop(pos))
            return true;
        if (!m_press->moved) {
            m_press->moved = true;
            m_canvas.startMove();
            m_canvas.viewport()->setCursor(Qt::ClosedHandCursor);
        }
        const QPoint d = pos.toPoint() - m_lastPanPos;
        m_lastPanPos = pos.toPoint();
        const Viewport v = m_canvas.liveViewport();
        m_canvas.applyViewport({v.x + d.x(), v.y + d.y(), v.zoom});
        return true;
    }
    case PressKind::Card:
    case PressKind::Pane:
        if (m_press->gestures && m_gestures) {
            const PointerPress press = *m_press;
            m_gestures->moved(press, pos, event->modifiers());
        }
        if (m_press && m_press->pastClickSlop(pos))
            m_press->moved = true;
        return true;
    case PressKind::Item:
    case PressKind::Menu:
        break;
    }
    return false;
}

bool PointerRouter::release(QMouseEvent* event)
{
    // A press ends when its own button comes up.
    if (!m_press || event->button() != m_press->button)
        return false;
    const PointerPress press = *m_press;
    m_press.reset();
    switch (press.kind) {
    case PressKind::Pan:
        m_canvas.restoreCursor();
        if (press.moved) {
            m_canvas.endMove();
        } else if (press.button == Qt::RightButton) {
            if (auto request = m_canvas.resolveMenuRequest(press.pos.toPoint(), false))
                m_canvas.openMenu(*request, event->globalPosition().toPoint());
        }
        return true;
    case PressKind::Card:
    case PressKind::Pane:
        if (press.gestures && m_gestures)
            m_gestures->released(press, event->position());
        if (!press.moved)
            clicked(press);
        return true;
    case PressKind::Item:
    case PressKind::Menu:
        break;
    }
    return false;
}

void PointerRouter::clicked(const PointerPress& press)
{
    BoardStore& store = m_canvas.store();
    const QString& boardId = m_canvas.boardId();
    if (press.kind == PressKind::Pane) {
        store.selectChild(boardId, std::nullopt);
        return;
    }
    if (!press.card)
        return;
    CardView* card = press.card;
    const QString id = card->nodeId();
    const bool toggle = press.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (toggle) {
        QStringList ids = selectedIds(m_canvas.shownNodes());
        if (card->node()->selected)
            ids.removeAll(id);
        else
            ids << id;
        store.selectNodes(boardId, ids);
    } else if (!card->node()->selected || m_canvas.m_selectedCount != 1) {
        store.selectNodes(boardId, {id});
    }
    if (press.card)
        press.card->clickedAt(press.card->mapFromScene(m_canvas.mapToScene(press.pos.toPoint())),
                              press.modifiers);
}

bool PointerRouter::itemsTakeDoubleClick(QMouseEvent* event) const
{
    const QPoint pos = event->position().toPoint();
    CardView* card = m_canvas.cardAt(pos);
    return itemOwnsPointer(pos) ||
           (card && card->wantsPointerAt(card->mapFromScene(m_canvas.mapToScene(pos))));
}

void PointerRouter::doubleClicked(QMouseEvent* event)
{
    if (m_press && m_press->kind == PressKind::Card && m_press->card && event->button() == Qt::LeftButton)
        m_press->card->doubleClicked(
            m_press->card->mapFromScene(m_canvas.mapToScene(event->position().toPoint())));
}

} // namespace pinora
