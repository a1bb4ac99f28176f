#pragma once

#include "document/records.h"

#include <QGraphicsRectItem>
#include <QPointF>

namespace pinora {

class CanvasView;
class CardDrag;

// The box around cards chosen with the selection rectangle. Dragging it (or any selected card
// in it) moves the whole selection; it follows the selection until a press elsewhere.
class SelectionBox : public QGraphicsRectItem {
public:
    // Room between the cards' bounds and the box.
    static constexpr double kMargin = 4;

    SelectionBox(CanvasView& canvas, CardDrag& drag, QGraphicsItem* overlay);

    // Around the bounds of these cards, or hidden for none.
    void showAround(const std::optional<Rect>& bounds);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QPointF viewPoint(const QGraphicsSceneMouseEvent* event) const;

    CanvasView& m_canvas;
    CardDrag& m_drag;
    QPointF m_pressView;
    bool m_pressed = false;
};

} // namespace pinora
