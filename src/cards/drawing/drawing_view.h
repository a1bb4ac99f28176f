#pragma once

#include "canvas/card_view.h"
#include "canvas/card_view_registry.h"

#include <QElapsedTimer>
#include <QPainterPath>

#include <optional>
#include <vector>

namespace pinora {

class CardToolbar;
class ColorSwatch;
class ColorWell;
class DrawingMode;
class ResizeHandles;

// A drawing card: its strokes drawn in the natural box (naturalWidth x naturalHeight, else the
// card's own size) stretched to the card, not clipped. Only the strokes take the pointer, each
// through a band 12 units wider than the stroke on either side; the rest of the box lets clicks
// through to what lies below. Selected, it shows the accent ring, corner handles that keep the
// aspect ratio (24 x 24 at least) and its "Drawing style" toolbar. A double click or an edit
// request opens it in drawing mode, which hides the card while its copy is being edited.
class DrawingView : public CardView {
    Q_OBJECT
public:
    static constexpr double kMinSize = 24;
    static constexpr double kHitBand = 12;

    DrawingView(const CardViewContext& context, const NodePtr& node, DrawingMode& mode);

    QSizeF cardSize() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void editRequested() override;
    void clicked(Qt::KeyboardModifiers modifiers) override;

    // The card is the one drawing mode is editing: it keeps its place but is not drawn.
    bool hiddenForEditing() const { return m_hidden; }
    CardToolbar* toolbar() const { return m_toolbar; }
    const QList<ColorSwatch*>& swatches() const { return m_swatches; }
    ColorWell* colorWell() const { return m_well; }
    ResizeHandles* handles() const { return m_handles; }
    // Recolours every stroke, as the toolbar does.
    void recolor(const QString& color);

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
    void nodeChanged(const NodePtr& previous) override;
    qreal paintMargin() const override;

private:
    QSizeF naturalSize() const;
    void rebuildPaths();
    void measureReach();
    void followSelection();
    void followEditing();
    void buildToolbar();
    void refreshToolbar();
    void openEditor();

    DrawingMode& m_mode;
    std::vector<QPainterPath> m_paths; // natural coordinates
    mutable std::optional<QPainterPath> m_shape;
    double m_reach = 14; // how far painting goes outside the box
    bool m_hidden = false;
    ResizeHandles* m_handles = nullptr;
    CardToolbar* m_toolbar = nullptr;
    QList<ColorSwatch*> m_swatches;
    ColorWell* m_well = nullptr;
    QElapsedTimer m_lastClick;
};

// Registers the drawing card view; its double clicks and edit requests open drawing mode.
void registerDrawingView(CardViewRegistry& registry, DrawingMode& mode);

} // namespace pinora
