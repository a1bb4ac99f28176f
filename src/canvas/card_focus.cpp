#include "canvas/card_focus.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/canvas_view.h"
#include "canvas/card_view.h"
#include "canvas/text_entry.h"
#include "document/board_store.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <vector>

namespace pinora {

namespace {

// The item as a card view, if it is one.
CardView* cardItself(QGraphicsItem* item)
{
    QGraphicsObject* o = item->toGraphicsObject();
    return o ? qobject_cast<CardView*>(o) : nullptr;
}

// The cards an item lies in, itself included, innermost first: a field or handle lies in its
// card, a card shown inside another (a column's item) in that one too.
std::vector<CardView*> cardsAround(QGraphicsItem* item)
{
    std::vector<CardView*> cards;
    for (QGraphicsItem* i = item; i; i = i->parentItem())
        if (CardView* c = cardItself(i))
            cards.push_back(c);
    return cards;
}

// The card in the board's list an item lies in.
CardView* asCard(QGraphicsItem* item)
{
    const std::vector<CardView*> cards = cardsAround(item);
    return cards.empty() ? nullptr : cards.back();
}

// The card itself that holds the focus, inside a column or not: the one clients hear of.
CardView* innermostCard(QGraphicsItem* item)
{
    const std::vector<CardView*> cards = cardsAround(item);
    return cards.empty() ? nullptr : cards.front();
}

bool keyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

} // namespace

CardFocusChain::CardFocusChain(CanvasView& canvas) : QObject(&canvas), m_canvas(canvas)
{
    canvas.installEventFilter(this);
    connect(
        canvas.scene(), &QGraphicsScene::focusItemChanged, this,
        [this](QGraphicsItem* now, QGraphicsItem* before, Qt::FocusReason) { focusChanged(now, before); });
}

CardView* CardFocusChain::focusedCard() const
{
    return asCard(m_canvas.scene()->focusItem());
}

CardView* CardFocusChain::neighbour(const CardView* from, bool next) const
{
    const NodeList& list = m_canvas.shownNodes();
    const qsizetype n = qsizetype(list.size());
    // From no card the walk starts just outside the end it moves away from.
    qsizetype at = next ? -1 : n;
    if (from)
        for (qsizetype i = 0; i < n; ++i)
            if (list[size_t(i)]->id == from->nodeId()) {
                at = i;
                break;
            }
    const qsizetype step = next ? 1 : -1;
    for (qsizetype i = at + step; i >= 0 && i < n; i += step) {
        CardView* view = m_canvas.cardView(list[size_t(i)]->id);
        if (view && view->isVisible() && view->isEnabled())
            return view;
    }
    return nullptr;
}

void CardFocusChain::focusCard(CardView* card, Qt::FocusReason reason)
{
    if (!card || m_canvas.drawingMode())
        return;
    {
        QScopedValueRollback<bool> quiet(m_quiet, true);
        if (!m_canvas.hasFocus())
            m_canvas.setFocus(reason);
        card->setFocus(reason);
    }
    if (focusedCard() != card)
        return;
    const QString id = card->nodeId();
    const Node& node = *card->node();
    bool alone = node.selected;
    if (alone)
        for (const NodePtr& n : m_canvas.shownNodes())
            if (n->selected && n->id != id) {
                alone = false;
                break;
            }
    if (!alone)
        m_canvas.store().selectNodes(m_canvas.boardId(), {id});
    bringIntoView(card);
    accessibility::cardFocused(card);
}

void CardFocusChain::pressed(CardView* card)
{
    m_giveBack.clear();
    m_canvas.scene()->setFocusItem(card, Qt::MouseFocusReason);
}

void CardFocusChain::bringIntoView(const CardView* card)
{
    const QWidget* surface = m_canvas.viewport();
    const QRectF box =
        m_canvas.viewportTransform().mapRect(card->mapRectToScene(QRectF(QPointF(0, 0), card->cardSize())));
    const double m = kRevealMargin;
    // The least pan that shows the whole card with the margin; a card larger than the view
    // shows its top-left corner.
    auto shift = [m](double start, double end, double extent) {
        if (end - start + 2 * m > extent || start < m)
            return m - start;
        if (end > extent - m)
            return extent - m - end;
        return 0.0;
    };
    const double dx = shift(box.left(), box.right(), surface->width());
    const double dy = shift(box.top(), box.bottom(), surface->height());
    if (dx == 0 && dy == 0)
        return;
    const Viewport v = m_canvas.liveViewport();
    // Centring on the canvas point that then sits in the middle of the view gives that pan,
    // and saves it as a finished move.
    m_canvas.centerOn(centerOf({v.x + dx, v.y + dy, v.zoom}, surface->size()), v.zoom, 0);
}

void CardFocusChain::focusChanged(QGraphicsItem* now, QGraphicsItem* before)
{
    // Every card the focus is in, the ones shown inside others included, shows it. (An item
    // being deleted is no card view any more by now.)
    const std::vector<CardView*> was = cardsAround(before), is = cardsAround(now);
    for (CardView* c : was)
        if (std::find(is.begin(), is.end(), c) == is.end())
            c->focusInsideChanged(false);
    for (CardView* c : is)
        if (std::find(was.begin(), was.end(), c) == was.end())
            c->focusInsideChanged(true);

    if (m_quiet)
        return;
    // While drawing no card holds the focus, not even one shown inside another (a column's
    // item) that took it from a press; a field being edited is not a card and keeps it.
    if (m_canvas.drawingMode() && now && cardItself(now)) {
        m_canvas.scene()->setFocusItem(nullptr);
        return;
    }
    // A field on a card let the focus go (editing ended, by Enter, Escape or a click on the
    // card): the card takes it back, so the keyboard goes on from there.
    // Taken back once the change is over, unless a press decides otherwise meanwhile.
    if (!now && !was.empty() && !cardItself(before) && m_canvas.hasFocus()) {
        m_giveBack = was.front();
        QMetaObject::invokeMethod(
            this,
            [this] {
                CardView* card = m_giveBack;
                m_giveBack.clear();
                if (card && !m_canvas.scene()->focusItem() && m_canvas.hasFocus() &&
                    !m_canvas.drawingMode()) {
                    QScopedValueRollback<bool> quiet(m_quiet, true);
                    card->setFocus(Qt::OtherFocusReason);
                    accessibility::cardFocused(card);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // A click or the scene moved the focus: the card's own clients hear of it.
    if (CardView* card = innermostCard(now); card && m_canvas.hasFocus())
        accessibility::cardFocused(card);
}

void CardFocusChain::canvasFocusStarting()
{
    m_quiet = true;
}

void CardFocusChain::canvasFocused(Qt::FocusReason reason)
{
    m_quiet = false;
    if (m_canvas.drawingMode()) {
        if (focusedCard())
            m_canvas.scene()->setFocusItem(nullptr);
        return;
    }
    if (keyboardReason(reason)) {
        if (CardView* first = neighbour(nullptr, reason == Qt::TabFocusReason)) {
            focusCard(first, reason);
            return;
        }
        // No card to land on: the canvas itself holds the focus.
        if (focusedCard())
            m_canvas.scene()->setFocusItem(nullptr);
        return;
    }
    if (CardView* card = innermostCard(m_canvas.scene()->focusItem()))
        accessibility::cardFocused(card);
}

bool CardFocusChain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_canvas || event->type() != QEvent::KeyPress)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab)
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A field being edited on the canvas keeps its Tab (list indenting, its own focus chain).
    if (isTextEntry(&m_canvas))
        return false;
    const bool next = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
    if (!m_canvas.drawingMode())
        if (CardView* target = neighbour(focusedCard(), next)) {
            focusCard(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    m_canvas.leaveFocus(next);
    return true;
}

} // namespace pinora
