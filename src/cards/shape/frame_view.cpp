#include "cards/shape/frame_view.h"

#include "canvas/canvas_view.h"
#include "cards/shape/frame_outline.h"
#include "cards/shape/vector_style.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "document/board_store.h"
#include "document/node_types.h"

#include <QPainter>
#include <QVariantAnimation>

namespace pinora {

namespace {
QString frameColor(const Node& node)
{
    const auto* d = node.dataAs<FrameData>();
    return d ? d->color : FrameData().color;
}
} // namespace

FrameView::FrameView(const CardViewContext& context, const NodePtr& node)
    : CardView(context, node), m_strokeAnimation(new QVariantAnimation(this))
{
    setAcceptHoverEvents(true);
    m_strokeAnimation->setDuration(150);
    m_strokeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_strokeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_strokeWidth = v.toDouble();
        update();
    });
    if (node->selected) {
        m_strokeWidth = kStrokeRaised;
        followSelection();
    }
}

QSizeF FrameView::cardSize() const
{
    const DefaultSize d = defaultSize(NodeType::frame);
    return {node()->width.value_or(d.width), node()->height.value_or(d.height.value_or(d.width))};
}

const std::array<QPainterPath, 4>& FrameView::outline() const
{
    const QSizeF size = cardSize();
    if (size != m_outlineSize || m_outline[0].isEmpty()) {
        m_outline = frameOutline(nodeId(), size.width(), size.height());
        m_outlineSize = size;
    }
    return m_outline;
}

QPainterPath FrameView::shape() const
{
    // The four edge bands: the box grown by half a band less the box shrunk by half a band.
    const QRectF box(QPointF(0, 0), cardSize());
    const double half = kBand / 2;
    QPainterPath bands;
    bands.setFillRule(Qt::OddEvenFill);
    bands.addRect(box.adjusted(-half, -half, half, half));
    const QRectF inside = box.adjusted(half, half, -half, -half);
    if (inside.width() > 0 && inside.height() > 0)
        bands.addRect(inside);
    return bands;
}

bool FrameView::contains(const QPointF& point) const
{
    const QRectF box(QPointF(0, 0), cardSize());
    const double half = kBand / 2;
    return box.adjusted(-half, -half, half, half).contains(point) &&
           !box.adjusted(half, half, -half, -half).contains(point);
}

void FrameView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(frameColor(*node())), m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const QPainterPath& side : outline())
        p.drawPath(side);
    p.restore();
    if (node()->selected)
        paintSelectionRing(p, cardSize());
}

void FrameView::nodeChanged(const NodePtr& previous)
{
    if (previous->width != node()->width || previous->height != node()->height)
        prepareGeometryChange();
    if (previous->data != node()->data)
        refreshToolbar();
    if (previous->selected != node()->selected) {
        followSelection();
        followStroke();
    }
    if (m_handles)
        m_handles->follow();
    update();
}

void FrameView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = true;
    followStroke();
    CardView::hoverEnterEvent(event);
}

void FrameView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hover = false;
    followStroke();
    CardView::hoverLeaveEvent(event);
}

void FrameView::followStroke()
{
    const double target = node()->selected || m_hover ? kStrokeRaised : kStroke;
    if (m_strokeAnimation->state() == QAbstractAnimation::Running &&
        m_strokeAnimation->endValue().toDouble() == target)
        return;
    m_strokeAnimation->stop();
    if (m_strokeWidth == target)
        return;
    m_strokeAnimation->setStartValue(m_strokeWidth);
    m_strokeAnimation->setEndValue(target);
    m_strokeAnimation->start();
}

void FrameView::followSelection()
{
    if (!node()->selected && !m_handles)
        return;
    if (!m_handles) {
        ResizeHandles::Options o = boxHandles(kMinSize);
        m_handles = new ResizeHandles(this, std::move(o));
    }
    m_handles->follow();
    if (node()->selected && !m_toolbar)
        buildToolbar();
}

void FrameView::buildToolbar()
{
    m_toolbar = new CardToolbar(QStringLiteral("Frame style"));
    for (const NamedColor& color : inkFirstColors()) {
        auto* swatch = new ColorSwatch(color, QStringLiteral("stroke"), m_toolbar);
        m_toolbar->add(swatch);
        m_swatches << swatch;
        connect(swatch, &QToolButton::clicked, this, [this, value = swatch->value()] {
            DataPatch patch;
            patch.color = std::optional<QString>(value);
            context().store->updateNodeData(context().boardId, nodeId(), patch);
        });
    }
    refreshToolbar();
    context().canvas->addToolbar(this, m_toolbar);
}

void FrameView::refreshToolbar()
{
    if (!m_toolbar)
        return;
    const QString color = frameColor(*node()).toLower();
    for (ColorSwatch* swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->value() == color);
}

} // namespace pinora
