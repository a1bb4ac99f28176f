#include "cards/shape/line_end_handle.h"

#include "canvas/canvas_view.h"
#include "canvas/shapes/line_drawing.h"
#include "canvas/theme.h"
#include "cards/shape/line_view.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "support/numbers.h"

#include <QAccessibleObject>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace pinora {

namespace {

// An end of a line as assistive technology sees it: a slider named "Line start" or "Line end",
// a part of the line card, placed where the handle is on the screen.
class LineEndAccessible : public QAccessibleObject {
public:
    explicit LineEndAccessible(LineEndHandle* handle) : QAccessibleObject(handle) {}

    LineEndHandle* handle() const { return static_cast<LineEndHandle*>(object()); }
    CardView* card() const { return handle() ? static_cast<CardView*>(handle()->parentObject()) : nullptr; }
    CanvasView* canvas() const { return card() ? card()->context().canvas : nullptr; }

    QWindow* window() const override
    {
        const CanvasView* c = canvas();
        return c && c->window() ? c->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return card() ? QAccessible::queryAccessibleInterface(card()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && handle() ? handle()->accessibleName() : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!handle()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !handle()->isVisible();
        return s;
    }
    QRect rect() const override
    {
        const CanvasView* c = canvas();
        if (!c || !handle())
            return {};
        const QRectF box =
            handle()->mapRectToScene(QRectF(-LineEndHandle::kSize / 2, -LineEndHandle::kSize / 2,
                                            LineEndHandle::kSize, LineEndHandle::kSize));
        const QRect onView = c->viewportTransform().mapRect(box).toRect();
        return QRect(c->viewport()->mapToGlobal(onView.topLeft()), onView.size());
    }
};

QAccessibleInterface* lineEndFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("pinora::LineEndHandle"))
        if (auto* handle = qobject_cast<LineEndHandle*>(object))
            return new LineEndAccessible(handle);
    return nullptr;
}

} // namespace

QPointF lineEndTarget(const QPointF& fixed, const QPointF& pointer, bool snap)
{
    QPointF p = pointer;
    if (snap) {
        const QPointF d = pointer - fixed;
        const double distance = std::hypot(d.x(), d.y());
        const double step = std::numbers::pi / 4;
        const double angle = std::floor(std::atan2(d.y(), d.x()) / step + 0.5) * step;
        p = fixed + QPointF(std::cos(angle), std::sin(angle)) * distance;
    }
    return {roundHalfUp(p.x()), roundHalfUp(p.y())};
}

LineEndHandle::LineEndHandle(LineView* line, LineEnd end) : QGraphicsObject(line), m_line(line), m_end(end)
{
    static const bool accessible = [] {
        QAccessible::installFactory(lineEndFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(accessibleName());
    setCursor(Qt::CrossCursor);
    setAcceptedMouseButtons(Qt::LeftButton);
    setZValue(10);
    follow();
}

LineEndHandle::~LineEndHandle()
{
    // The line view is already half gone here: only the store is asked.
    if (m_dragging && m_store)
        m_store->endGesture();
}

QString LineEndHandle::accessibleName() const
{
    return m_end == LineEnd::start ? QStringLiteral("Line start") : QStringLiteral("Line end");
}

void LineEndHandle::follow()
{
    const QSizeF size = m_line->cardSize();
    const LineEndpoints e = lineEndpoints(m_line->lineData().diagonal, size.width(), size.height());
    setPos(m_end == LineEnd::start ? e.start : e.end);
    setVisible(m_line->node()->selected || m_dragging);
}

QRectF LineEndHandle::boundingRect() const
{
    const double reach = kSize / 2 + theme::shadowReach(theme::Shadow::Card);
    return QRectF(-reach, -reach, 2 * reach, 2 * reach);
}

QPainterPath LineEndHandle::shape() const
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), kSize / 2 + 1, kSize / 2 + 1);
    return path;
}

void LineEndHandle::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box(-kSize / 2, -kSize / 2, kSize, kSize);
    theme::paintShadow(*p, box, kSize / 2, theme::Shadow::Card);
    p->setPen(QPen(theme::accent, 1.5));
    p->setBrush(theme::card);
    p->drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    p->restore();
}

void LineEndHandle::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is the handle's: no card drag, no selection rectangle.
    event->accept();
    m_dragging = true;
    m_held = m_end;
    m_store = m_line->context().store;
    m_store->beginGesture();
}

void LineEndHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging)
        return;
    const CardViewContext& c = m_line->context();
    // The line may have gone (deleted, replaced) while the pointer is down: wait for the release.
    const auto found = findNode(c.store->state(), c.boardId, m_line->nodeId());
    if (!found || found->node->type != NodeType::line)
        return;
    const auto [start, finish] = lineEnds(*found->node);
    const Point fixed = m_held == LineEnd::start ? finish : start;
    const QPointF target =
        lineEndTarget(QPointF(fixed.x, fixed.y), event->scenePos(), event->modifiers() & Qt::ShiftModifier);
    m_held = c.store->setLineEnd(c.boardId, m_line->nodeId(), m_held, Point{target.x(), target.y()});
}

void LineEndHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    finish();
}

bool LineEndHandle::sceneEvent(QEvent* event)
{
    // A cancelled press (the grab taken away) ends the gesture like a release.
    if (event->type() == QEvent::UngrabMouse)
        finish();
    return QGraphicsObject::sceneEvent(event);
}

void LineEndHandle::finish()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_store)
        m_store->endGesture();
    follow();
}

} // namespace pinora
