#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

class QMouseEvent;

namespace pinora {

class CanvasView;
class CardView;

// What a press on the canvas is for, decided once as the button goes down.
enum class PressKind {
    Item, // for the items under it: a card's own part (handle, field, the selection box), a card
          // that asks for presses there, anything in drawing mode, other buttons
    Menu, // secondary button on a card or the selection box: the card menu opens at once
    Pan,  // middle or secondary button, or the primary one with Space held
    Card, // primary button on a card's body: a click selects it, a move drags
    Pane, // primary button on the empty canvas: a click clears the selection, a move draws a rectangle
};

// What lies under a press, as the canvas finds it.
struct PressFacts {
    Qt::MouseButton button = Qt::LeftButton;
    bool spaceHeld = false;
    bool drawing = false;
    bool onCard = false;
    bool itemOwnsPointer = false;  // the topmost item is a part of its own that takes the primary button
    bool cardWantsPointer = false; // the card under it handles presses at that point itself
    bool onSelectionBox = false;
};

PressKind classifyPress(const PressFacts& facts);

// One press, from the button going down until it comes up.
struct PointerPress {
    // Manhattan distances in view pixels: past the first a pan or a card drag starts; past the
    // second a press is no longer a click, and on the empty canvas it draws a rectangle.
    static constexpr int kDragSlop = 1;
    static constexpr int kClickSlop = 4;

    PressKind kind = PressKind::Item;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPointF pos; // view pixels
    QPointer<CardView> card;
    QString cardId;
    bool moved = false;   // past kClickSlop
    bool gestures = true; // card drags and rectangles follow it (not a double click's press)

    bool pastDragSlop(QPointF p) const { return (p - pos).manhattanLength() > kDragSlop; }
    bool pastClickSlop(QPointF p) const { return (p - pos).manhattanLength() > kClickSlop; }
};

// Card drags and the selection rectangle: told about each Card and Pane press as it goes.
class PointerGestures {
public:
    virtual ~PointerGestures() = default;
    // Every press, before it is classified: what this hides changes what lies under the pointer.
    virtual void pressStarting(QPointF viewPos) = 0;
    virtual void moved(const PointerPress& press, QPointF viewPos, Qt::KeyboardModifiers modifiers) = 0;
    // The primary button came up.
    virtual void released(const PointerPress& press, QPointF viewPos) = 0;
    // The press ends without a release (focus lost, another press, the board changed): close
    // whatever it began.
    virtual void cancelled() = 0;
};

// The canvas's pointer input: classifies each press once and runs it to its end, calling the
// canvas (panning, clicks, menus) and the gesture handler (drags, rectangles). Each handler
// returns false when the event goes on to the scene's items.
class PointerRouter {
public:
    explicit PointerRouter(CanvasView& canvas) : m_canvas(canvas) {}

    void setGestures(PointerGestures* gestures) { m_gestures = gestures; }
    bool spaceHeld() const { return m_spaceHeld; }
    void setSpaceHeld(bool held) { m_spaceHeld = held; }

    bool press(QMouseEvent* event, bool gestures = true);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    // Whether a double click belongs to the items under it; if not, it is routed as a press
    // (without drags) and then reaches the card as a double click.
    bool itemsTakeDoubleClick(QMouseEvent* event) const;
    void doubleClicked(QMouseEvent* event);
    void focusLost();
    // The board changed: the press in progress ends.
    void reset();

    // Whether a part of a card that is an item of its own (a handle, a field being edited, the
    // selection box) takes a primary press at a view point.
    bool itemOwnsPointer(const QPoint& viewPoint) const;

private:
    void endGestures();
    void clicked(const PointerPress& press);

    CanvasView& m_canvas;
    PointerGestures* m_gestures = nullptr;
    std::optional<PointerPress> m_press;
    QPoint m_lastPanPos;
    bool m_spaceHeld = false;
};

} // namespace pinora
