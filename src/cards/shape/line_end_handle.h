#pragma once

#include "document/card_actions.h"

#include <QGraphicsObject>
#include <QPointer>

namespace pinora {

class BoardStore;
class LineView;

// One end of a selected line: a 12-unit round handle (card fill, 1.5 accent border, card
// shadow, crosshair) at the endpoint, "Line start" or "Line end". Dragging it with the primary
// button moves that end of the line as one history gesture; with Shift the direction from the
// fixed end snaps to multiples of 45 degrees. When the ends swap over, the handle goes on
// holding the end under the pointer.
class LineEndHandle : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double kSize = 12;

    LineEndHandle(LineView* line, LineEnd end);
    // A handle that goes while it is dragged (its line was deleted) still closes the gesture.
    ~LineEndHandle() override;

    LineEnd end() const { return m_end; }
    QString accessibleName() const;
    // Follows the line's geometry and selection.
    void follow();
    bool dragging() const { return m_dragging; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    void finish();

    LineView* m_line;
    QPointer<BoardStore> m_store; // the store of the gesture under way
    LineEnd m_end;
    bool m_dragging = false;
    LineEnd m_held = LineEnd::end; // the end the pointer holds during a drag
};

// Where an endpoint goes when dragged to `pointer` with the other end fixed at `fixed`: with
// snap, the direction is turned to the nearest multiple of 45 degrees at the same distance; the
// result is rounded to whole units.
QPointF lineEndTarget(const QPointF& fixed, const QPointF& pointer, bool snap);

} // namespace pinora
