#include "cards/shape/line_view.h"

#include "canvas/canvas_view.h"
#include "canvas/shapes/line_drawing.h"
#include "canvas/theme.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/shape/line_end_handle.h"
#include "cards/shape/style_menus.h"
#include "cards/shell/toolbar_kit.h"
#include "document/board_store.h"
#include "document/node_types.h"

#include <QPainter>

#include <algorithm>

namespace pinora {

namespace {
constexpr int kCapPreview = 32;
} // namespace

LineView::LineView(const CardViewContext& context, const NodePtr& node) : CardView(context, node)
{
    if (node->selected)
        followSelection();
}

const LineData& LineView::lineData() const
{
    static const LineData fallback;
    const auto* d = node()->dataAs<LineData>();
    return d ? *d : fallback;
}

QSizeF LineView::cardSize() const
{
    const DefaultSize d = defaultSize(NodeType::line);
    return {node()->width.value_or(d.width), node()->height.value_or(d.height.value_or(d.width))};
}

QPainterPath LineView::shape() const
{
    if (!m_hitArea) {
        const QSizeF size = cardSize();
        m_hitArea = lineHitArea(lineData(), size.width(), size.height());
    }
    return *m_hitArea;
}

bool LineView::contains(const QPointF& point) const
{
    return shape().contains(point);
}

QList<QObject*> LineView::accessibleParts() const
{
    if (!m_start || !node()->selected)
        return {};
    return {m_start, m_end};
}

qreal LineView::paintMargin() const
{
    // Caps are centred on the ends and may reach past the box's 12-unit padding.
    const double w = lineData().strokeWidth;
    return std::max(14.0, capMarkerSize(w) + w + 4 - kLinePadding);
}

void LineView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QSizeF size = cardSize();
    if (node()->selected)
        drawLineSelection(p, lineData(), size.width(), size.height());
    drawLine(p, lineData(), size.width(), size.height());
}

void LineView::nodeChanged(const NodePtr& previous)
{
    if (previous->data != node()->data || previous->width != node()->width ||
        previous->height != node()->height) {
        prepareGeometryChange();
        m_hitArea.reset();
    }
    if (previous->data != node()->data)
        refreshToolbar();
    followSelection();
    update();
}

void LineView::followSelection()
{
    if (!node()->selected && !m_start)
        return;
    if (!m_start) {
        m_start = new LineEndHandle(this, LineEnd::start);
        m_end = new LineEndHandle(this, LineEnd::end);
    }
    m_start->follow();
    m_end->follow();
    if (node()->selected && !m_toolbar)
        buildToolbar();
}

void LineView::applyStyle(const DataPatch& patch)
{
    context().store->updateNodeData(context().boardId, nodeId(), patch);
}

ToolbarPopover* LineView::capPopover(LineEnd end, CapMenu*& menu)
{
    auto* popover = new ToolbarPopover(
        end == LineEnd::start ? QStringLiteral("Start cap") : QStringLiteral("End cap"), m_toolbar);
    popover->setFace([this, end](QPainter& p, const QRectF& box) {
        const LineData& d = lineData();
        const QRectF preview(box.center().x() - kCapPreview / 2.0, box.center().y() - 6, kCapPreview, 12);
        paintCapPreview(p, preview, end == LineEnd::start ? d.startCap : d.endCap, end, theme::inkMuted);
    });
    popover->setFixedWidth(kCapPreview + 12);
    menu = new CapMenu(end);
    popover->setContent(menu);
    connect(menu, &CapMenu::picked, this, [this, end, popover](const QString& cap) {
        popover->close();
        DataPatch patch;
        (end == LineEnd::start ? patch.startCap : patch.endCap) = cap;
        applyStyle(patch);
    });
    return popover;
}

void LineView::buildToolbar()
{
    m_toolbar = new CardToolbar(QStringLiteral("Line style"));
    for (const NamedColor& color : inkFirstColors()) {
        auto* swatch = new ColorSwatch(color, QStringLiteral("line"), m_toolbar);
        m_toolbar->add(swatch);
        m_swatches << swatch;
        connect(swatch, &QToolButton::clicked, this, [this, value = swatch->value()] {
            DataPatch patch;
            patch.stroke = std::optional<QString>(value);
            applyStyle(patch);
        });
    }
    m_toolbar->addSeparator();

    m_widthPopover = new WidthPopover(QStringLiteral("Line width"), m_toolbar);
    m_widths = m_widthPopover->menu();
    connect(m_widthPopover, &WidthPopover::picked, this, [this](double width) {
        DataPatch patch;
        patch.strokeWidth = width;
        applyStyle(patch);
    });
    m_toolbar->add(m_widthPopover);

    m_dash = new ToolbarButton(QStringLiteral("Dashed line"), m_toolbar);
    m_dash->setIcon(dashedLineIcon(theme::inkMuted, 14));
    connect(m_dash, &QToolButton::clicked, this, [this] {
        DataPatch patch;
        patch.dashed = !lineData().dashed;
        applyStyle(patch);
    });
    m_toolbar->add(m_dash);

    m_startCapPopover = capPopover(LineEnd::start, m_startCaps);
    m_toolbar->add(m_startCapPopover);
    m_endCapPopover = capPopover(LineEnd::end, m_endCaps);
    m_toolbar->add(m_endCapPopover);

    refreshToolbar();
    context().canvas->addToolbar(this, m_toolbar);
}

void LineView::refreshToolbar()
{
    if (!m_toolbar)
        return;
    const LineData& d = lineData();
    const QString color = d.stroke.toLower();
    for (ColorSwatch* swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->value() == color);
    m_widths->setValue(d.strokeWidth);
    const QString dashLabel = d.dashed ? QStringLiteral("Solid line") : QStringLiteral("Dashed line");
    m_dash->setToolTip(dashLabel);
    m_dash->setAccessibleName(dashLabel);
    m_dash->setActive(d.dashed);
    m_startCaps->setValue(d.startCap);
    m_endCaps->setValue(d.endCap);
    m_startCapPopover->update();
    m_endCapPopover->update();
}

} // namespace pinora
