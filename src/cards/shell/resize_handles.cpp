#include "cards/shell/resize_handles.h"

#include "canvas/card_view.h"
#include "canvas/theme.h"
#include "document/board_store.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pinora {

namespace {
constexpr double kPillLong = 24;
constexpr double kPillShort = 7;
constexpr double kCorner = 10;
} // namespace

ResizeHandles::ResizeHandles(CardView* card, Options options)
    : QGraphicsObject(card), m_card(card), m_options(std::move(options))
{
    setAcceptHoverEvents(true);
    setZValue(10);
    follow();
}

ResizeHandles::~ResizeHandles()
{
    // The card is already half gone here: only the store is asked.
    if (m_dragEdges && m_store)
        m_store->endGesture();
}

void ResizeHandles::setOptions(Options options)
{
    m_options = std::move(options);
    follow();
}

void ResizeHandles::follow()
{
    prepareGeometryChange();
    setVisible(m_card->node()->selected || m_dragEdges != 0);
    update();
}

std::vector<ResizeHandles::Handle> ResizeHandles::handles() const
{
    const QSizeF size = m_card->cardSize();
    const double w = size.width(), h = size.height();
    std::vector<Handle> out;
    if (m_options.sides & Left)
        out.push_back({QRectF(-kPillShort / 2, h / 2 - kPillLong / 2, kPillShort, kPillLong), Left});
    if (m_options.sides & Right)
        out.push_back({QRectF(w - kPillShort / 2, h / 2 - kPillLong / 2, kPillShort, kPillLong), Right});
    if (m_options.sides & Top)
        out.push_back({QRectF(w / 2 - kPillLong / 2, -kPillShort / 2, kPillLong, kPillShort), Top});
    if (m_options.sides & Bottom)
        out.push_back({QRectF(w / 2 - kPillLong / 2, h - kPillShort / 2, kPillLong, kPillShort), Bottom});
    if (m_options.corners) {
        const double r = kCorner / 2;
        out.push_back({QRectF(-r, -r, kCorner, kCorner), Left | Top});
        out.push_back({QRectF(w - r, -r, kCorner, kCorner), Right | Top});
        out.push_back({QRectF(-r, h - r, kCorner, kCorner), Left | Bottom});
        out.push_back({QRectF(w - r, h - r, kCorner, kCorner), Right | Bottom});
    }
    return out;
}

QRectF ResizeHandles::boundingRect() const
{
    const QSizeF size = m_card->cardSize();
    const double m = kPillLong;
    return QRectF(-m, -m, size.width() + 2 * m, size.height() + 2 * m);
}

QPainterPath ResizeHandles::shape() const
{
    QPainterPath path;
    for (const Handle& h : handles())
        path.addRect(h.rect.adjusted(-2, -2, 2, 2));
    return path;
}

void ResizeHandles::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    for (const Handle& h : handles()) {
        const bool corner = (h.edges & (Left | Right)) && (h.edges & (Top | Bottom));
        const double radius = corner ? kCorner / 2 : 4;
        theme::paintShadow(*p, h.rect, radius, theme::Shadow::Card);
        p->setPen(QPen(theme::accent, 1.5));
        p->setBrush(theme::card);
        p->drawRoundedRect(h.rect.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }
    p->restore();
}

void ResizeHandles::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    for (const Handle& h : handles()) {
        if (!h.rect.adjusted(-2, -2, 2, 2).contains(event->pos()))
            continue;
        const bool horizontal = h.edges & (Left | Right), vertical = h.edges & (Top | Bottom);
        if (horizontal && vertical)
            setCursor(((h.edges & Left) && (h.edges & Top)) || ((h.edges & Right) && (h.edges & Bottom))
                          ? Qt::SizeFDiagCursor
                          : Qt::SizeBDiagCursor);
        else
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        return;
    }
    unsetCursor();
}

void ResizeHandles::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    for (const Handle& h : handles()) {
        if (h.rect.adjusted(-2, -2, 2, 2).contains(event->pos())) {
            m_dragEdges = h.edges;
            m_pressScene = event->scenePos();
            m_startBox = QRectF(m_card->pos(), m_card->cardSize());
            m_store = m_card->context().store;
            m_store->beginGesture();
            event->accept();
            return;
        }
    }
    event->ignore();
}

void ResizeHandles::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragEdges)
        return;
    const QPointF d = event->scenePos() - m_pressScene;
    QRectF box = m_startBox;
    if (m_dragEdges & Left)
        box.setLeft(std::min(box.left() + d.x(), box.right() - m_options.minWidth));
    if (m_dragEdges & Right)
        box.setRight(std::max(box.right() + d.x(), box.left() + m_options.minWidth));
    if (m_dragEdges & Top)
        box.setTop(std::min(box.top() + d.y(), box.bottom() - m_options.minHeight));
    if (m_dragEdges & Bottom)
        box.setBottom(std::max(box.bottom() + d.y(), box.top() + m_options.minHeight));
    const bool corner = (m_dragEdges & (Left | Right)) && (m_dragEdges & (Top | Bottom));
    if (corner && m_options.keepAspect && m_options.keepAspect() && m_startBox.height() > 0 &&
        m_startBox.width() > 0) {
        // The side that moved more leads and the other follows; both stay above their minimum.
        const double ratio = m_startBox.width() / m_startBox.height();
        double w = box.width(), h = box.height();
        if (w / ratio >= h)
            h = w / ratio;
        else
            w = h * ratio;
        if (w < m_options.minWidth) {
            w = m_options.minWidth;
            h = w / ratio;
        }
        if (h < m_options.minHeight) {
            h = m_options.minHeight;
            w = h * ratio;
        }
        box = QRectF(m_dragEdges & Left ? m_startBox.right() - w : m_startBox.left(),
                     m_dragEdges & Top ? m_startBox.bottom() - h : m_startBox.top(), w, h);
    }
    if (m_options.veto && !m_options.veto(box))
        return;
    if (m_options.apply) {
        m_options.apply(box, m_dragEdges);
        return;
    }
    BoxPatch patch;
    if (m_dragEdges & (Left | Right))
        patch.width = std::optional<double>(box.width());
    if (m_dragEdges & (Top | Bottom))
        patch.height = std::optional<double>(box.height());
    if (m_dragEdges & (Left | Top))
        patch.position = Point{box.x(), box.y()};
    const CardViewContext& c = m_card->context();
    c.store->resizeNode(c.boardId, m_card->nodeId(), patch);
}

void ResizeHandles::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    finish();
}

void ResizeHandles::finish()
{
    if (!m_dragEdges)
        return;
    m_dragEdges = 0;
    if (m_store)
        m_store->endGesture();
    follow();
}

void followWidthHandles(CardView* card, ResizeHandles*& handles, bool selected, double minWidth)
{
    if (!selected && !handles)
        return;
    if (!handles) {
        ResizeHandles::Options o;
        o.sides = ResizeHandles::Left | ResizeHandles::Right;
        o.minWidth = minWidth;
        handles = new ResizeHandles(card, std::move(o));
    }
    handles->follow();
}

} // namespace pinora
