#pragma once

#include "canvas/card_view.h"
#include "document/card_actions.h"

#include <QPainterPath>

#include <optional>

namespace pinora {

class CapMenu;
class CardToolbar;
class ColorSwatch;
class LineEndHandle;
class ToolbarButton;
class ToolbarPopover;
class WidthMenu;
class WidthPopover;

// A line card: a straight segment between two corners of its box with optional caps, solid or
// dashed. Only a band along the stroke takes the pointer; the rest of the box lets clicks
// through. It has no resize handles: selected, it shows an accent underlay, a handle on each end
// and its "Line style" toolbar.
class LineView : public CardView {
    Q_OBJECT
public:
    LineView(const CardViewContext& context, const NodePtr& node);

    const LineData& lineData() const;
    QSizeF cardSize() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    // The two end handles, as sliders, while they exist.
    QList<QObject*> accessibleParts() const override;

    LineEndHandle* startHandle() const { return m_start; }
    LineEndHandle* endHandle() const { return m_end; }
    CardToolbar* toolbar() const { return m_toolbar; }
    const QList<ColorSwatch*>& swatches() const { return m_swatches; }
    WidthPopover* widthPopover() const { return m_widthPopover; }
    WidthMenu* widthMenu() const { return m_widths; }
    ToolbarButton* dashButton() const { return m_dash; }
    ToolbarPopover* startCapPopover() const { return m_startCapPopover; }
    ToolbarPopover* endCapPopover() const { return m_endCapPopover; }
    CapMenu* startCapMenu() const { return m_startCaps; }
    CapMenu* endCapMenu() const { return m_endCaps; }

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override;

private:
    void followSelection();
    void buildToolbar();
    void refreshToolbar();
    void applyStyle(const DataPatch& patch);
    ToolbarPopover* capPopover(LineEnd end, CapMenu*& menu);

    mutable std::optional<QPainterPath> m_hitArea;
    LineEndHandle* m_start = nullptr;
    LineEndHandle* m_end = nullptr;
    CardToolbar* m_toolbar = nullptr;
    QList<ColorSwatch*> m_swatches;
    WidthPopover* m_widthPopover = nullptr;
    WidthMenu* m_widths = nullptr;
    ToolbarButton* m_dash = nullptr;
    ToolbarPopover* m_startCapPopover = nullptr;
    ToolbarPopover* m_endCapPopover = nullptr;
    CapMenu* m_startCaps = nullptr;
    CapMenu* m_endCaps = nullptr;
};

} // namespace pinora
