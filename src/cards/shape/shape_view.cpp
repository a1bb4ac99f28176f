#include "cards/shape/shape_view.h"

#include "canvas/canvas_view.h"
#include "canvas/shapes/shape_outline.h"
#include "canvas/theme.h"
#include "cards/drawing/drawing_controls.h"
#include "cards/shape/style_menus.h"
#include "cards/shape/vector_style.h"
#include "cards/shell/resize_handles.h"
#include "cards/shell/toolbar_kit.h"
#include "document/board_store.h"
#include "document/node_types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace pinora {

namespace {
const ShapeData& shapeOf(const Node& node)
{
    static const ShapeData fallback;
    const auto* d = node.dataAs<ShapeData>();
    return d ? *d : fallback;
}
} // namespace

ShapeView::ShapeView(const CardViewContext& context, const NodePtr& node) : CardView(context, node)
{
    if (node->selected)
        followSelection();
}

ShapeView::~ShapeView()
{
    trackShift(false);
}

QSizeF ShapeView::cardSize() const
{
    const DefaultSize d = defaultSize(NodeType::shape);
    return {node()->width.value_or(d.width), node()->height.value_or(d.height.value_or(d.width))};
}

QPainterPath ShapeView::shape() const
{
    if (!m_hitArea) {
        const QSizeF size = cardSize();
        m_hitArea = shapeHitArea(shapeOf(*node()), size.width(), size.height());
    }
    return *m_hitArea;
}

bool ShapeView::contains(const QPointF& point) const
{
    return shape().contains(point);
}

void ShapeView::paintCard(QPainter& p, const QStyleOptionGraphicsItem*)
{
    const QSizeF size = cardSize();
    drawShape(p, shapeOf(*node()), size.width(), size.height());
    if (node()->selected)
        paintSelectionRing(p, size);
}

void ShapeView::nodeChanged(const NodePtr& previous)
{
    if (previous->data != node()->data || previous->width != node()->width ||
        previous->height != node()->height) {
        prepareGeometryChange();
        m_hitArea.reset();
    }
    if (previous->data != node()->data)
        refreshToolbar();
    if (previous->selected != node()->selected)
        followSelection();
    if (m_handles)
        m_handles->follow();
    update();
}

void ShapeView::followSelection()
{
    trackShift(node()->selected);
    if (!node()->selected && !m_handles)
        return;
    if (!m_handles) {
        ResizeHandles::Options o = boxHandles(kMinSize);
        o.keepAspect = [this] { return m_shift; };
        m_handles = new ResizeHandles(this, std::move(o));
    }
    m_handles->follow();
    if (node()->selected && !m_toolbar)
        buildToolbar();
}

void ShapeView::trackShift(bool on)
{
    // Shift is followed through key presses, key releases and pointer moves while the shape is
    // selected: the aspect lock of a corner drag follows the key as it changes mid-drag.
    if (on == m_tracking)
        return;
    m_tracking = on;
    m_shift = on && (QApplication::keyboardModifiers() & Qt::ShiftModifier);
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ShapeView::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Platforms differ in whether the Shift key's own event counts it as held.
        if (key->key() == Qt::Key_Shift)
            m_shift = event->type() == QEvent::KeyPress;
        else
            m_shift = key->modifiers() & Qt::ShiftModifier;
        break;
    }
    case QEvent::MouseMove:
        m_shift = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
        break;
    default:
        break;
    }
    return false;
}

void ShapeView::buildToolbar()
{
    m_toolbar = new CardToolbar(QStringLiteral("Shape style"));

    m_fill = new ColorPopover(QStringLiteral("Fill"), fillColors(), QStringLiteral("fill"), m_toolbar);
    connect(m_fill, &ColorPopover::picked, this, [this](const std::optional<QString>& value) {
        DataPatch patch;
        patch.fill = value;
        context().store->updateNodeData(context().boardId, nodeId(), patch);
    });
    m_toolbar->add(m_fill);

    m_border =
        new ColorPopover(QStringLiteral("Border"), inkFirstColors(), QStringLiteral("border"), m_toolbar);
    connect(m_border, &ColorPopover::picked, this, [this](const std::optional<QString>& value) {
        DataPatch patch;
        patch.stroke = value;
        context().store->updateNodeData(context().boardId, nodeId(), patch);
    });
    m_toolbar->add(m_border);
    m_toolbar->addSeparator();

    m_widthPopover = new WidthPopover(QStringLiteral("Border width"), m_toolbar);
    m_widths = m_widthPopover->menu();
    connect(m_widthPopover, &WidthPopover::picked, this, [this](double width) {
        DataPatch patch;
        patch.strokeWidth = width;
        context().store->updateNodeData(context().boardId, nodeId(), patch);
    });
    m_toolbar->add(m_widthPopover);

    m_shapePopover = new ToolbarPopover(QStringLiteral("Shape"), m_toolbar);
    m_shapePopover->setFace([this](QPainter& p, const QRectF& box) {
        paintShapePreview(p, QRectF(box.center().x() - 7, box.center().y() - 7, 14, 14),
                          shapeOf(*node()).shape, theme::inkMuted);
    });
    m_shapes = new ShapeMenu;
    m_shapePopover->setContent(m_shapes);
    connect(m_shapes, &ShapeMenu::picked, this, [this](const QString& shape) {
        m_shapePopover->close();
        DataPatch patch;
        patch.shape = shape;
        context().store->updateNodeData(context().boardId, nodeId(), patch);
    });
    m_toolbar->add(m_shapePopover);

    refreshToolbar();
    context().canvas->addToolbar(this, m_toolbar);
}

void ShapeView::refreshToolbar()
{
    if (!m_toolbar)
        return;
    const ShapeData& d = shapeOf(*node());
    const bool border = d.stroke.has_value();
    m_fill->setValue(d.fill);
    m_border->setValue(d.stroke);
    // A shape always keeps a fill or a border: the last one cannot be taken away.
    m_fill->chooser()->setNoneEnabled(border);
    m_border->chooser()->setNoneEnabled(d.fill.has_value());
    m_widthPopover->setEnabled(border);
    if (!border)
        m_widthPopover->close();
    m_widths->setValue(d.strokeWidth);
    m_shapes->setValue(d.shape);
    m_shapePopover->update();
}

} // namespace pinora
