#include "canvas/canvas_accessibility.h"

#include "canvas/canvas_view.h"
#include "canvas/card_focus.h"
#include "canvas/card_view.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGraphicsScene>
#include <QHash>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace pinora {

namespace {

bool cardHasFocus(const CardView* card)
{
    const CanvasView* canvas = card->context().canvas;
    return canvas && canvas->hasFocus() && card->scene() && card->scene()->focusItem() == card;
}

// The card's box on the screen.
QRect screenRect(const CardView* card)
{
    const CanvasView* canvas = card->context().canvas;
    if (!canvas)
        return {};
    const QRectF box = card->mapRectToScene(QRectF(QPointF(0, 0), card->cardSize()));
    const QRect onView = canvas->viewportTransform().mapRect(box).toRect();
    return QRect(canvas->viewport()->mapToGlobal(onView.topLeft()), onView.size());
}

CardView* cardOf(QGraphicsItem* item)
{
    QGraphicsObject* o = item ? item->toGraphicsObject() : nullptr;
    return o ? qobject_cast<CardView*>(o) : nullptr;
}

// The cards shown inside a card (a column's items): the first card views below it on each
// branch, top to bottom.
std::vector<CardView*> nestedCards(const CardView* card)
{
    std::vector<CardView*> out;
    std::vector<QGraphicsItem*> todo(card->childItems().cbegin(), card->childItems().cend());
    while (!todo.empty()) {
        QGraphicsItem* item = todo.back();
        todo.pop_back();
        if (CardView* inner = cardOf(item))
            out.push_back(inner);
        else
            todo.insert(todo.end(), item->childItems().cbegin(), item->childItems().cend());
    }
    std::sort(out.begin(), out.end(), [](const CardView* a, const CardView* b) {
        const QPointF pa = a->scenePos(), pb = b->scenePos();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

CardView* outerCard(const CardView* card)
{
    for (QGraphicsItem* up = card->parentItem(); up; up = up->parentItem())
        if (CardView* outer = cardOf(up))
            return outer;
    return nullptr;
}

class CardAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit CardAccessible(CardView* card) : QAccessibleObject(card) {}

    CardView* card() const { return static_cast<CardView*>(object()); }
    CanvasView* canvas() const { return card() ? card()->context().canvas : nullptr; }

    QWindow* window() const override
    {
        const CanvasView* c = canvas();
        return c && c->window() ? c->window()->windowHandle() : nullptr;
    }
    // A card inside another (a column's item) belongs to that card, every other to the canvas.
    QAccessibleInterface* parent() const override
    {
        if (!card())
            return nullptr;
        if (CardView* outer = outerCard(card()))
            return QAccessible::queryAccessibleInterface(outer);
        return canvas() ? QAccessible::queryAccessibleInterface(canvas()) : nullptr;
    }
    // Children: the cards shown inside the card, then the controls it paints.
    QAccessibleInterface* child(int index) const override
    {
        if (!card() || index < 0)
            return nullptr;
        const std::vector<CardView*> inner = nestedCards(card());
        if (size_t(index) < inner.size())
            return QAccessible::queryAccessibleInterface(inner[size_t(index)]);
        const QList<QObject*> parts = card()->accessibleParts();
        const qsizetype i = index - qsizetype(inner.size());
        return i < parts.size() ? QAccessible::queryAccessibleInterface(parts[i]) : nullptr;
    }
    int childCount() const override
    {
        return card() ? int(nestedCards(card()).size() + size_t(card()->accessibleParts().size())) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!card() || !child)
            return -1;
        const std::vector<CardView*> inner = nestedCards(card());
        const auto it = std::find(inner.begin(), inner.end(), child->object());
        if (it != inner.end())
            return int(it - inner.begin());
        const qsizetype part = card()->accessibleParts().indexOf(child->object());
        return part < 0 ? -1 : int(inner.size() + size_t(part));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!card())
            return nullptr;
        for (CardView* inner : nestedCards(card()))
            if (screenRect(inner).contains(x, y))
                return QAccessible::queryAccessibleInterface(inner);
        for (QObject* part : card()->accessibleParts())
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(part);
                i && i->rect().contains(x, y))
                return i;
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!card())
            return {};
        switch (t) {
        case QAccessible::Name:
            return card()->accessibleName();
        case QAccessible::Description:
            return card()->node()->draggable ? QString() : QStringLiteral("Locked");
        default:
            return {};
        }
    }
    QAccessible::Role role() const override
    {
        return card() ? card()->accessibleRole() : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const CardView* c = card();
        if (!c) {
            s.invalid = true;
            return s;
        }
        const bool interactive = canvas() && !canvas()->drawingMode();
        s.focusable = interactive;
        s.selectable = interactive;
        s.focused = cardHasFocus(c);
        s.selected = c->node()->selected;
        s.invisible = !c->isVisible();
        if (const CanvasView* view = canvas())
            s.offscreen = !QRect(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size())
                               .intersects(screenRect(c));
        return s;
    }
    QRect rect() const override { return card() ? screenRect(card()) : QRect(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (!card() || !canvas() || canvas()->drawingMode())
            return names;
        if (card()->hasPressAction())
            names << pressAction();
        names << setFocusAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!actionNames().contains(name))
            return;
        if (name == pressAction())
            card()->press();
        else if (name == setFocusAction())
            canvas()->cardFocus().focusCard(card(), Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The canvas: its cards in list order, then its visible widgets (not the viewport the cards
// are drawn in, nor the scroll bars it never shows).
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(CanvasView* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

    CanvasView* canvas() const { return static_cast<CanvasView*>(object()); }

    int childCount() const override
    {
        syncCards();
        return int(m_cards.size() + widgets().size());
    }
    QAccessibleInterface* child(int index) const override
    {
        syncCards();
        if (index < 0)
            return nullptr;
        if (size_t(index) < m_cards.size())
            return QAccessible::queryAccessibleInterface(m_cards[size_t(index)]);
        const QList<QWidget*> rest = widgets();
        const qsizetype i = index - qsizetype(m_cards.size());
        return i < rest.size() ? QAccessible::queryAccessibleInterface(rest[i]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object())
            return -1;
        syncCards();
        if (auto* card = qobject_cast<CardView*>(child->object()))
            return m_index.value(card, -1);
        const qsizetype i = widgets().indexOf(qobject_cast<QWidget*>(child->object()));
        return i < 0 ? -1 : int(m_cards.size() + size_t(i));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        // Widgets float above the cards.
        for (QWidget* w : widgets())
            if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global))
                return QAccessible::queryAccessibleInterface(w);
        const QPoint onView = canvas()->viewport()->mapFromGlobal(global);
        if (!canvas()->viewport()->rect().contains(onView))
            return nullptr;
        CardView* card = canvas()->cardAt(onView);
        return card ? QAccessible::queryAccessibleInterface(card) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // The card holding the focus, or the card a focused field belongs to.
        if (canvas()->hasFocus())
            for (QGraphicsItem* i = canvas()->scene()->focusItem(); i; i = i->parentItem())
                if (CardView* card = cardOf(i))
                    return QAccessible::queryAccessibleInterface(card);
        return QAccessibleWidget::focusChild();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = !canvas()->drawingMode();
        return s;
    }

private:
    QList<QWidget*> widgets() const
    {
        QList<QWidget*> out;
        for (QObject* o : canvas()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w == canvas()->viewport() || w->isWindow() || !w->isVisible() ||
                w->objectName().startsWith(QLatin1String("qt_scrollarea")))
                continue;
            out << w;
        }
        return out;
    }
    // The card list is looked up again only when the board's list or its card views changed.
    void syncCards() const
    {
        const NodeList& list = canvas()->shownNodes();
        if (list.sameAs(m_list) && canvas()->cardsGeneration() == m_generation)
            return;
        m_list = list;
        m_generation = canvas()->cardsGeneration();
        m_cards.clear();
        m_index.clear();
        m_cards.reserve(list.size());
        for (const NodePtr& n : list)
            if (CardView* v = canvas()->cardView(n->id)) {
                m_index.insert(v, int(m_cards.size()));
                m_cards.push_back(v);
            }
    }

    mutable NodeList m_list;
    mutable quint64 m_generation = ~quint64(0);
    mutable std::vector<CardView*> m_cards;
    mutable QHash<const CardView*, int> m_index;
};

QAccessibleInterface* canvasFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::CanvasView"))
        if (auto* canvas = qobject_cast<CanvasView*>(object))
            return new CanvasAccessible(canvas);
    if (key == QLatin1String("pinora::CardView"))
        if (auto* card = qobject_cast<CardView*>(object))
            return new CardAccessible(card);
    return nullptr;
}

void send(QObject* object, QAccessible::Event type)
{
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void installCanvasAccessibility(CanvasView* canvas)
{
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Events sent while the widget was being made may have left Qt's plain scroll-area
    // interface in the cache; the canvas's own takes its place.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(canvas);
    if (existing && !dynamic_cast<CanvasAccessible*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

QString cardKindName(NodeType type)
{
    switch (type) {
    case NodeType::text:
        return QStringLiteral("Note");
    case NodeType::title:
        return QStringLiteral("Title");
    case NodeType::image:
        return QStringLiteral("Image");
    case NodeType::url:
        return QStringLiteral("Link");
    case NodeType::file:
        return QStringLiteral("File");
    case NodeType::board:
        return QStringLiteral("Board");
    case NodeType::todo:
        return QStringLiteral("To-do");
    case NodeType::column:
        return QStringLiteral("Column");
    case NodeType::frame:
        return QStringLiteral("Frame");
    case NodeType::shape:
        return QStringLiteral("Shape");
    case NodeType::line:
        return QStringLiteral("Line");
    case NodeType::drawing:
        return QStringLiteral("Drawing");
    }
    return {};
}

QAccessible::Role defaultCardRole(NodeType type)
{
    switch (type) {
    case NodeType::text:
        return QAccessible::StaticText;
    case NodeType::title:
        return QAccessible::Heading;
    case NodeType::board:
        return QAccessible::Button;
    case NodeType::url:
        return QAccessible::Link;
    case NodeType::todo:
        return QAccessible::List;
    case NodeType::image:
    case NodeType::shape:
    case NodeType::line:
    case NodeType::drawing:
        return QAccessible::Graphic;
    case NodeType::file:
    case NodeType::column:
    case NodeType::frame:
        return QAccessible::Grouping;
    }
    return QAccessible::Grouping;
}

namespace accessibility {

void cardFocused(CardView* card)
{
    if (QAccessible::isActive())
        send(card, QAccessible::Focus);
}

void cardSelectionChanged(CardView* card)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(card, changed);
    QAccessible::updateAccessibility(&event);
}

void cardNameChanged(CardView* card)
{
    if (QAccessible::isActive())
        send(card, QAccessible::NameChanged);
}

void canvasCardsChanged(CanvasView* canvas)
{
    if (QAccessible::isActive())
        send(canvas, QAccessible::ObjectReorder);
}

} // namespace accessibility

} // namespace pinora
