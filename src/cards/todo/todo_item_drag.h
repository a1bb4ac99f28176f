#pragma once

#include "cards/shell/drag_ghost.h"
#include "cards/shell/item_drag_support.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace pinora {

class TodoView;

// The drag of one item by its handle, from the press to the release: one history step. Nothing
// happens until the pointer has moved 4 px; then a ghost of the row follows the pointer and the
// row fades to 30 %. Inside the card the release reorders the list; outside it the item becomes
// a new checklist in the column, board or canvas spot under the pointer and leaves this card.
// Escape, a lost pointer or the card going away cancels.
class TodoItemDrag : public QObject {
    Q_OBJECT
public:
    static constexpr double kThreshold = 4;
    // A new card of the default width is centred on the point given to addNode, its top 16 above.
    static constexpr double kNewCardHalfWidth = 130;
    static constexpr double kNewCardTopOffset = 16;

    explicit TodoItemDrag(TodoView& card);
    ~TodoItemDrag() override;

    enum class Phase { Idle, Pressed, Dragging };
    Phase phase() const { return m_phase; }
    bool dragging() const { return m_phase == Phase::Dragging; }
    const QString& itemId() const { return m_id; }
    QWidget* ghost() const { return m_ghost; }

    // Positions are global (screen) pixels.
    void press(const QString& itemId, const QPoint& global);
    bool move(const QPoint& global);
    // False when the drag had not started.
    bool release(const QPoint& global);
    void cancel();

private:
    void start();
    void placeGhost(const QPoint& global);
    bool insideCard(const QPoint& global) const;
    int rowsAbove(const QPoint& global) const;
    void drop(const QPoint& global);
    void cleanUp();
    // The row's box on the screen.
    QRectF rowScreenBox(int row) const;

    TodoView& m_card;
    Phase m_phase = Phase::Idle;
    QString m_id;
    QPoint m_pressGlobal;
    QPointF m_grabOffset;
    QPointer<DragGhost> m_ghost;
    DragCancelWatch m_cancelWatch{[this] { cancel(); }};
};

} // namespace pinora
