#pragma once

#include "canvas/card_view.h"

#include <QPainterPath>

#include <optional>

namespace pinora {

class CardToolbar;
class ColorPopover;
class ResizeHandles;
class ShapeMenu;
class ToolbarPopover;
class WidthMenu;
class WidthPopover;

// A shape card: the outline of its kind filled and/or stroked in its box. Only what it paints
// takes the pointer (an outlined shape without fill is grabbed by a band along its border), so
// clicks inside a hollow shape reach what lies below. Selected, it shows the accent ring, corner
// and side handles (24 x 24 at least; corners keep the aspect ratio while Shift is held) and its
// "Shape style" toolbar.
class ShapeView : public CardView {
    Q_OBJECT
public:
    static constexpr double kMinSize = 24;

    ShapeView(const CardViewContext& context, const NodePtr& node);
    ~ShapeView() override;

    QSizeF cardSize() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;

    CardToolbar* toolbar() const { return m_toolbar; }
    ColorPopover* fillPopover() const { return m_fill; }
    ColorPopover* borderPopover() const { return m_border; }
    WidthPopover* widthPopover() const { return m_widthPopover; }
    WidthMenu* widthMenu() const { return m_widths; }
    ToolbarPopover* shapePopover() const { return m_shapePopover; }
    ShapeMenu* shapeMenu() const { return m_shapes; }
    ResizeHandles* handles() const { return m_handles; }
    bool shiftHeld() const { return m_shift; }

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followSelection();
    void buildToolbar();
    void refreshToolbar();
    void trackShift(bool on);

    mutable std::optional<QPainterPath> m_hitArea;
    ResizeHandles* m_handles = nullptr;
    CardToolbar* m_toolbar = nullptr;
    ColorPopover* m_fill = nullptr;
    ColorPopover* m_border = nullptr;
    WidthPopover* m_widthPopover = nullptr;
    WidthMenu* m_widths = nullptr;
    ToolbarPopover* m_shapePopover = nullptr;
    ShapeMenu* m_shapes = nullptr;
    bool m_tracking = false;
    bool m_shift = false;
};

} // namespace pinora
