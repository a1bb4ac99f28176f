#include "cards/drawing/drawing_view.h"

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/stroke_geometry.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "document/board_store.h"
#include "document/card_style.h"
#include "document/node_types.h"
#include "document/palette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace pinora {

namespace {
const DrawingData& drawingOf(const Node& node)
{
    static const DrawingData empty;
    const auto* d = node.dataAs<DrawingData>();
    return d ? *d : empty;
}
} // namespace

DrawingView::DrawingView(const CardViewContext& context, const NodePtr& node, DrawingMode& mode)
    : CardView(context, node), m_mode(mode)
{
    rebuildPaths();
    connect(&mode, &DrawingMode::activeChanged, this, &DrawingView::followEditing);
    connect(&mode, &DrawingMode::strokesChanged, this, &DrawingView::followEditing);
    followEditing();
    if (node->selected)
        followSelection();
}

QSizeF DrawingView::cardSize() const
{
    const DefaultSize d = defaultSize(NodeType::drawing);
    return {node()->width.value_or(d.width), node()->height.value_or(d.height.value_or(d.width))};
}

QSizeF DrawingView::naturalSize() const
{
    const DrawingData& d = drawingOf(*node());
    const QSizeF size = cardSize();
    return {d.naturalWidth > 0 ? d.naturalWidth : size.width(),
            d.naturalHeight > 0 ? d.naturalHeight : size.height()};
}

void DrawingView::rebuildPaths()
{
    m_paths.clear();
    for (const Stroke& s : drawingOf(*node()).strokes)
        m_paths.push_back(strokePath(s.points));
    measureReach();
}

qreal DrawingView::paintMargin() const
{
    return m_reach;
}

void DrawingView::measureReach()
{
    // The ring sits 4 units outside the box; strokes may reach past it on imported drawings.
    // Measured once per change: the canvas asks for the bounds all the time.
    m_shape.reset();
    prepareGeometryChange();
    const QSizeF size = cardSize(), natural = naturalSize();
    const double sx = size.width() / natural.width(), sy = size.height() / natural.height();
    double reach = 14;
    const auto& strokes = drawingOf(*node()).strokes;
    for (size_t i = 0; i < strokes.size() && i < m_paths.size(); ++i) {
        const QRectF b = m_paths[i].boundingRect();
        const double half = strokes[i].width * std::max(sx, sy) / 2 + 2;
        reach = std::max({reach, -b.left() * sx + half, -b.top() * sy + half,
                          b.right() * sx - size.width() + half, b.bottom() * sy - size.height() + half});
    }
    m_reach = reach;
}

QPainterPath DrawingView::shape() const
{
    if (!m_shape) {
        // One band per stroke, kept as separate pieces; the winding rule fills each of them.
        const QSizeF size = cardSize(), natural = naturalSize();
        const QTransform scale =
            QTransform::fromScale(size.width() / natural.width(), size.height() / natural.height());
        const auto& strokes = drawingOf(*node()).strokes;
        QPainterPath bands;
        bands.setFillRule(Qt::WindingFill);
        for (size_t i = 0; i < strokes.size() && i < m_paths.size(); ++i) {
            QPainterPathStroker stroker;
            stroker.setWidth(strokes[i].width * scale.m11() + 2 * kHitBand);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            bands.addPath(stroker.createStroke(scale.map(m_paths[i])));
        }
        m_shape = bands;
    }
    return *m_shape;
}

bool DrawingView::contains(const QPointF& point) const
{
    const QSizeF size = cardSize(), natural = naturalSize();
    const double sx = size.width() / natural.width(), sy = size.height() / natural.height();
    for (const Stroke& s : drawingOf(*node()).strokes)
        if (distanceToStroke(s.points, point, sx, sy) <= s.width * sx / 2 + kHitBand)
            return true;
    return false;
}

void DrawingView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = cardSize();
    if (node()->selected) {
        // The accent ring: 2 units wide, 4 units outside the box, 6-unit corners.
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(-5, -5, 5, 5), 6 + 1, 6 + 1);
    }
    const QSizeF natural = naturalSize();
    p.scale(size.width() / natural.width(), size.height() / natural.height());
    const auto& strokes = drawingOf(*node()).strokes;
    for (size_t i = 0; i < strokes.size() && i < m_paths.size(); ++i) {
        p.setPen(strokePen(strokes[i]));
        p.drawPath(m_paths[i]);
    }
    p.restore();
}

void DrawingView::nodeChanged(const NodePtr& previous)
{
    if (previous->data != node()->data) {
        rebuildPaths();
        refreshToolbar();
    } else if (previous->width != node()->width || previous->height != node()->height) {
        measureReach();
    }
    if (previous->selected != node()->selected)
        followSelection();
    update();
}

void DrawingView::followSelection()
{
    if (!node()->selected && !m_handles)
        return;
    if (!m_handles) {
        ResizeHandles::Options o;
        o.sides = 0;
        o.corners = true;
        o.minWidth = kMinSize;
        o.minHeight = kMinSize;
        // The box keeps its aspect ratio: the side that moved more leads, the other follows,
        // and the corner opposite the handle stays put.
        o.apply = [this](const QRectF& box, int edges) {
            const QSizeF now = cardSize();
            if (now.width() <= 0 || now.height() <= 0)
                return;
            const double ratio = now.width() / now.height();
            double w = box.width(), h = box.height();
            if (w / ratio >= h)
                h = w / ratio;
            else
                w = h * ratio;
            if (w < kMinSize) {
                w = kMinSize;
                h = w / ratio;
            }
            if (h < kMinSize) {
                h = kMinSize;
                w = h * ratio;
            }
            BoxPatch patch;
            patch.width = std::optional<double>(w);
            patch.height = std::optional<double>(h);
            patch.position = Point{edges & ResizeHandles::Left ? box.right() - w : box.left(),
                                   edges & ResizeHandles::Top ? box.bottom() - h : box.top()};
            context().store->resizeNode(context().boardId, nodeId(), patch);
        };
        m_handles = new ResizeHandles(this, std::move(o));
    }
    m_handles->follow();
    if (node()->selected && !m_toolbar)
        buildToolbar();
}

void DrawingView::followEditing()
{
    const auto& editing = m_mode.editing();
    const bool hidden =
        m_mode.active() && editing && editing->boardId == context().boardId && editing->nodeId == nodeId();
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    // Hidden, the card keeps its place on the board; its handles and badge go with it.
    setVisible(!hidden);
}

void DrawingView::buildToolbar()
{
    m_toolbar = new CardToolbar(QStringLiteral("Drawing style"));
    // In the toolbar the swatches stand in one row.
    for (const NamedColor& color : penColors()) {
        auto* swatch = new ColorSwatch(color, QStringLiteral("pen"), m_toolbar);
        m_toolbar->add(swatch);
        m_swatches << swatch;
        connect(swatch, &QToolButton::clicked, this, [this, value = swatch->value()] { recolor(value); });
    }
    m_toolbar->addSeparator();
    m_well = new ColorWell(QStringLiteral("Custom pen colour"), ColorWell::Face::Rainbow,
                           ColorWell::Report::Committed, m_toolbar);
    m_toolbar->add(m_well);
    connect(m_well, &ColorWell::chosen, this, &DrawingView::recolor);
    refreshToolbar();
    context().canvas->addToolbar(this, m_toolbar);
}

void DrawingView::refreshToolbar()
{
    if (!m_toolbar)
        return;
    const auto style = cardStyleOf(context().store->state(), *node());
    const std::optional<QString> shared = style ? style->color : std::nullopt;
    const QString lower = shared ? shared->toLower() : QString();
    for (ColorSwatch* swatch : std::as_const(m_swatches))
        swatch->setChecked(shared && swatch->value() == lower);
    m_well->setColor(QColor(shared.value_or(QString::fromLatin1(kInk))));
}

void DrawingView::recolor(const QString& color)
{
    DataPatch patch;
    patch.strokes = recoloredStrokes(drawingOf(*node()).strokes, color);
    context().store->updateNodeData(context().boardId, nodeId(), patch);
}

void DrawingView::openEditor()
{
    m_mode.edit(context().boardId, nodeId());
}

void DrawingView::clicked(Qt::KeyboardModifiers)
{
    // The canvas reports both presses of a double click as clicks.
    if (m_lastClick.isValid() && m_lastClick.elapsed() <= QApplication::doubleClickInterval()) {
        m_lastClick.invalidate();
        openEditor();
        return;
    }
    m_lastClick.start();
}

void DrawingView::editRequested()
{
    // Enter on the selected card and the card menu open drawing mode.
    openEditor();
}

void registerDrawingView(CardViewRegistry& registry, DrawingMode& mode)
{
    registry.registerView(NodeType::drawing, [&mode](const CardViewContext& c, const NodePtr& n) {
        return new DrawingView(c, n, mode);
    });
}

} // namespace pinora
