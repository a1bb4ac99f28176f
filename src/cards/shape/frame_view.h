#pragma once

#include "canvas/card_view.h"

#include <QPainterPath>
#include <QSizeF>

#include <array>

class QVariantAnimation;

namespace pinora {

class CardToolbar;
class ColorSwatch;
class ResizeHandles;

// A frame card: a hand-drawn rectangle, seeded by its id, that groups cards visually without
// holding them. Only four bands along its edges (12 units thick, centred on the edge and running
// 6 past each corner) take the pointer: presses inside reach the canvas or the cards beneath.
// Its stroke thickens while it is selected or the pointer is over an edge. Selected, it shows
// the accent ring, corner and side handles (48 x 48 at least) and its "Frame style" toolbar.
class FrameView : public CardView {
    Q_OBJECT
public:
    static constexpr double kMinSize = 48;
    static constexpr double kBand = 12;
    static constexpr double kStroke = 2.5;
    static constexpr double kStrokeRaised = 3;

    FrameView(const CardViewContext& context, const NodePtr& node);

    QSizeF cardSize() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    bool pointerAreaOutsideBox() const override { return true; }

    // The width the outline is drawn at now (it eases between the two widths).
    double strokeWidth() const { return m_strokeWidth; }
    bool edgeHovered() const { return m_hover; }
    const std::array<QPainterPath, 4>& outline() const;
    CardToolbar* toolbar() const { return m_toolbar; }
    const QList<ColorSwatch*>& swatches() const { return m_swatches; }
    ResizeHandles* handles() const { return m_handles; }

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void followSelection();
    void followStroke();
    void buildToolbar();
    void refreshToolbar();

    mutable std::array<QPainterPath, 4> m_outline;
    mutable QSizeF m_outlineSize; // the size the outline was made for
    bool m_hover = false;
    double m_strokeWidth = kStroke;
    QVariantAnimation* m_strokeAnimation;
    ResizeHandles* m_handles = nullptr;
    CardToolbar* m_toolbar = nullptr;
    QList<ColorSwatch*> m_swatches;
};

} // namespace pinora
