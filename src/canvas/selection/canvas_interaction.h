#pragma once

#include "canvas/pointer_router.h"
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

// Card drags, the selection rectangle and arrow-key moves on the canvas. The canvas's pointer
// router hands it the presses that are its own (it keeps clicks, panning and menus): a card
// press that moves past the drag slop drags the selected cards; a press on the empty canvas
// that moves past the click slop draws the selection rectangle. Keys it watches beside the view.
class CanvasInteraction : public QObject, private PointerGestures {
    Q_OBJECT
public:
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
    void pressStarting(QPointF viewPos) override;
    void moved(const PointerPress& press, QPointF viewPos, Qt::KeyboardModifiers modifiers) override;
    void released(const PointerPress& press, QPointF viewPos) override;
    void cancelled() override;
    bool keyEvent(QKeyEvent* event);
    void followSelection();

    BoardStore& m_store;
    CanvasView& m_canvas;
    QPointer<QGraphicsScene> m_scene; // owns the item; it may go first
    SnapGuideStore m_guides;
    SnapGuideItem* m_guideItem;
    CardDrag m_drag;
    SelectionRectangle m_rectangle;
    SelectionBox* m_box;
};

} // namespace pinora
