#pragma once

#include "document/records.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPointer>

class QGraphicsScene;

namespace pinora {

class BoardStore;
class CanvasView;

// The rubber band of a left-drag on empty canvas. While it is drawn every card it overlaps is
// shown selected; at the release the selection follows the final rule (frames only when wholly
// inside, other cards when they overlap with positive area).
class SelectionRectangle {
public:
    SelectionRectangle(BoardStore& store, CanvasView& canvas);
    ~SelectionRectangle();

    bool active() const { return m_active; }
    void start(const QPointF& viewPoint);
    void move(const QPointF& viewPoint);
    // Returns whether any card ended up selected.
    bool finish(const QPointF& viewPoint);
    void cancel();
    QGraphicsRectItem* item() const { return m_item; }

private:
    BoardStore& m_store;
    CanvasView& m_canvas;
    QPointer<QGraphicsScene> m_scene; // owns the item; it may go first
    QGraphicsRectItem* m_item = nullptr;
    Point m_start;
    bool m_active = false;
};

} // namespace pinora
