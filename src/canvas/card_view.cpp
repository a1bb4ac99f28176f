#include "canvas/card_view.h"

#include "canvas/canvas_accessibility.h"
#include "canvas/card_picture.h"
#include "canvas/line_art.h"
#include "canvas/theme.h"

#include <QCursor>
#include <QFocusEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QThread>

#include <cmath>

namespace pinora {

namespace {
constexpr qreal kFocusOffset = 3;
constexpr qreal kFocusWidth = 2;
constexpr qreal kFocusRadius = 12;
constexpr qreal kBadgeSize = 16;
constexpr qreal kBadgeInset = 6;
} // namespace

CardView::CardView(const CardViewContext& context, const NodePtr& node) : m_context(context), m_node(node)
{
    setPos(node->position.x, node->position.y);
    // Each card keeps its last drawing at the current zoom: pans, and repaints around a card
    // that changed, blit pixmaps instead of laying text out again.
    setCacheMode(DeviceCoordinateCache);
    setFlag(ItemIsFocusable);
    setAcceptHoverEvents(true);
    setCursor(Qt::ArrowCursor);
}

CardView::~CardView() = default;

void CardView::setNode(const NodePtr& node)
{
    if (node == m_node)
        return;
    NodePtr previous = std::move(m_node);
    m_node = node;
    if (m_picture)
        m_picture->invalidate();
    if (previous->position != node->position)
        setPos(node->position.x, node->position.y);
    nodeChanged(previous);
    if (previous->draggable != node->draggable)
        update();
    if (previous->selected != node->selected)
        accessibility::cardSelectionChanged(this);
    if (previous->data != node->data)
        accessibility::cardNameChanged(this);
}

QAccessible::Role CardView::accessibleRole() const
{
    return defaultCardRole(m_node->type);
}

QString CardView::accessibleName() const
{
    return cardKindName(m_node->type);
}

void CardView::layoutChanged()
{
    prepareGeometryChange();
    Q_EMIT sizeChanged();
}

QRectF CardView::boundingRect() const
{
    const QSizeF size = cardSize();
    const qreal m = paintMargin();
    return QRectF(-m, -m, size.width() + 2 * m, size.height() + 2 * m);
}

void CardView::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // The one place that picks the level of detail. Pictures and shapes are for the screen
    // only: other devices (exports, vector output) and other threads get every detail.
    const QTransform& t = painter->deviceTransform();
    const double scale = std::hypot(t.m11(), t.m12());
    const QSizeF size = cardSize();
    CardDetail detail = cardDetailFor(scale, size * scale);
    if (detail != CardDetail::Full &&
        (painter->paintEngine()->type() != QPaintEngine::Raster || QThread::currentThread() != thread()))
        detail = CardDetail::Full;
    std::optional<CardSilhouette> plain;
    if (detail == CardDetail::Shape && !(plain = silhouette()))
        detail = CardDetail::Picture;
    m_lastDetail = detail;
    switch (detail) {
    case CardDetail::Full:
        paintFull(*painter, option);
        break;
    case CardDetail::Shape:
        paintSilhouette(*painter, size, *plain, m_node->selected);
        paintFocusOutline(*painter);
        break;
    case CardDetail::Picture:
        if (!m_picture)
            m_picture = std::make_unique<CardPicture>();
        m_picture->paint(
            *painter, boundingRect(),
            [&](QPainter& p) {
                QStyleOptionGraphicsItem whole(*option);
                whole.exposedRect = boundingRect();
                paintFull(p, &whole);
            },
            this);
        break;
    }
}

void CardView::paintFull(QPainter& painter, const QStyleOptionGraphicsItem* option)
{
    // Shadows and pictures are scaled with the zoom: smooth them here, for this card only.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintCard(painter, option);
    if (!m_node->draggable)
        paintLockBadge(painter);
    paintFocusOutline(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void CardView::paintFocusOutline(QPainter& painter) const
{
    if (!m_focusOutline)
        return;
    const QSizeF size = cardSize();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::accent, kFocusWidth));
    const qreal o = kFocusOffset + kFocusWidth / 2;
    painter.drawRoundedRect(QRectF(-o, -o, size.width() + 2 * o, size.height() + 2 * o), kFocusRadius,
                            kFocusRadius);
    painter.restore();
}

void CardView::paintLockBadge(QPainter& p) const
{
    const QSizeF size = cardSize();
    const QRectF badge(size.width() - kBadgeInset - kBadgeSize, kBadgeInset, kBadgeSize, kBadgeSize);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadow(p, badge, theme::radius::small, theme::Shadow::Card);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::card);
    p.drawRoundedRect(badge, theme::radius::small, theme::radius::small);
    // A 10 x 10 padlock on a 24-unit design grid, strokes 2 units wide.
    beginLineArt(p, QRectF(badge.x() + 3, badge.y() + 3, 10, 10), theme::inkMuted, 2);
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7);
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    p.drawPath(shackle);
    p.restore();
}

void CardView::focusInEvent(QFocusEvent* event)
{
    // The outline marks keyboard navigation only; a click focuses without it.
    const bool keyboard = event->reason() == Qt::TabFocusReason ||
                          event->reason() == Qt::BacktabFocusReason ||
                          event->reason() == Qt::ShortcutFocusReason;
    if (keyboard != m_focusOutline) {
        m_focusOutline = keyboard;
        update();
    }
    QGraphicsObject::focusInEvent(event);
}

void CardView::focusOutEvent(QFocusEvent* event)
{
    if (m_focusOutline) {
        m_focusOutline = false;
        update();
    }
    QGraphicsObject::focusOutEvent(event);
}

} // namespace pinora
