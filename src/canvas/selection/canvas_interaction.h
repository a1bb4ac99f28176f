#pragma once

#include "canvas/selection/card_drag.h"
#include "canvas/selection/selection_box.h"
#include "canvas/selection/selection_rectangle.h"
#include "canvas/selection/snap_guide_item.h"
#include "canvas/selection/snap_guide_store.h"

#include <QGraphicsScene>
#include <QObject>
#include <QPointer>

class QGraphicsScene;

namespace pinora {

class BoardStore;
class CanvasView;

// Card drags, the selection rectangle and arrow-key moves on the canvas. It watches the
// canvas's pointer and key events beside the view's own handling (which keeps clicks, panning
// and menus): a left press on a card that moves more than 1 pixel drags the selected cards; on
// empty canvas it draws the selection rectangle.
class CanvasInteraction : public QObject {
    Q_OBJECT
public:
    static constexpr int kDragSlop = 1;
    static constexpr double kArrowStep = 5;
    static constexpr double kArrowStepShift = 20;

    CanvasInteraction(BoardStore& store, CanvasView& canvas);
    ~CanvasInteraction() override;

    SnapGuideStore& guides() { return m_guides; }
    CardDrag& cardDrag() { return m_drag; }
    SelectionRectangle& rectangle() { return m_rectangle; }
    SelectionBox& selectionBox() { return *m_box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Press { None, Card, Pane };
    bool pointerEvent(QEvent* event);
    bool keyEvent(QKeyEvent* event);
    bool editingText() const;
    QStringList selectedIds() const;
    void followSelection();

    BoardStore& m_store;
    CanvasView& m_canvas;
    QPointer<QGraphicsScene> m_scene; // owns the item; it may go first
    SnapGuideStore m_guides;
    SnapGuideItem* m_guideItem;
    CardDrag m_drag;
    SelectionRectangle m_rectangle;
    SelectionBox* m_box;
    Press m_press = Press::None;
    QString m_pressCard;
    QPointF m_pressPos;
    bool m_spaceHeld = false;
};

} // namespace pinora
