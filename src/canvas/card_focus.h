#pragma once

#include <QObject>
#include <QPointer>

class QGraphicsItem;

namespace pinora {

class CanvasView;
class CardView;

// Keyboard focus among the cards of the canvas. Tab and Shift+Tab walk the cards of the shown
// board in list order; past the last (or before the first) card the focus goes on to the
// window's next (or previous) widget, and tabbing into the canvas lands on its first (or last)
// card. A card reached from the keyboard is selected alone, so the arrow keys move it and Enter
// edits it, and the view pans just enough to show it. A click focuses the card it lands on
// without the keyboard outline. While drawing, no card takes the focus and Tab passes the
// canvas by. Text being edited on the canvas keeps its Tab.
class CardFocusChain : public QObject {
    Q_OBJECT
public:
    // The margin kept between a card reached from the keyboard and the view's edges.
    static constexpr int kRevealMargin = 24;

    explicit CardFocusChain(CanvasView& canvas);

    // The card holding the keyboard focus on the canvas, if any.
    CardView* focusedCard() const;
    // Gives a card the focus, selects it alone and brings it into view.
    void focusCard(CardView* card, Qt::FocusReason reason);
    // A press on a card gives it the focus, without the keyboard outline; a press on the pane
    // takes the focus from every card.
    void pressed(CardView* card);
    // The card after (or before) another in list order; from none, the first (or last).
    CardView* neighbour(const CardView* from, bool next) const;

    // The canvas's focus-in handling runs between these two: the scene brings back whichever
    // card had the focus last, and a Tab or Shift+Tab into the canvas then moves it to the
    // first or last card.
    void canvasFocusStarting();
    void canvasFocused(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QGraphicsItem* now, QGraphicsItem* before);
    void bringIntoView(const CardView* card);

    CanvasView& m_canvas;
    bool m_quiet = false;          // focus moves made here, or by the scene on the way in
    QPointer<CardView> m_giveBack; // a card whose field let the focus go, to take it back
};

} // namespace pinora
