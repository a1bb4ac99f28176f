#pragma once

#include "cards/shell/drag_ghost.h"
#include "cards/shell/item_drag_support.h"
#include "document/records.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace pinora {

class CardView;
class ColumnView;

// The pointer drag of one card out of a column, from the press on its item to the release:
// one history step. Nothing happens until the pointer has moved 4 px; then a ghost of the item
// follows the pointer above everything, the item fades to 30 %, and the drop target under the
// pointer is kept in the store. The release reorders the column, moves the card into another
// column or board, or onto the canvas where it was let go; Escape, a lost pointer or the item
// going away cancels without a move.
class ChildItemDrag : public QObject {
    Q_OBJECT
public:
    static constexpr double kThreshold = 4;
    static constexpr double kItemOpacity = 0.3;

    explicit ChildItemDrag(ColumnView& column);
    ~ChildItemDrag() override;

    enum class Phase { Idle, Pressed, Dragging };
    Phase phase() const { return m_phase; }
    bool dragging() const { return m_phase == Phase::Dragging; }
    const QString& itemId() const { return m_id; }
    QWidget* ghost() const { return m_ghost; }

    // Positions are global (screen) pixels.
    void press(const QString& itemId, CardView* item, const QPoint& global);
    // True once the drag has started.
    bool move(const QPoint& global);
    // Ends the drag where the pointer was let go; false when it had not started (a click).
    bool release(const QPoint& global);
    // Ends a started drag without moving anything.
    void cancel();
    // The column's items changed: a drag whose item went away is cancelled.
    void itemsChanged();

private:
    void start();
    void placeGhost(const QPoint& global);
    void track(const QPoint& global);
    void drop(const QPoint& global);
    void cleanUp();
    QRectF screenBox() const;

    ColumnView& m_column;
    Phase m_phase = Phase::Idle;
    QString m_id;
    NodeType m_kind = NodeType::text;
    QPointer<CardView> m_item;
    QPoint m_pressGlobal;
    QPointF m_grabOffset; // press point minus the item's top-left corner, screen pixels
    QPointer<DragGhost> m_ghost;
    DragCancelWatch m_cancelWatch{[this] { cancel(); }};
};

} // namespace pinora
