#pragma once

#include <QGraphicsObject>
#include <QPointer>

#include <functional>

namespace pinora {

class BoardStore;
class CardView;

// The resize handles of a card, shown while it is selected: 7 x 24 pills centred on the chosen
// edges (24 x 7 on top and bottom) and 10 px circles on the corners, card-coloured with a
// 1.5 px accent border and the card shadow. A drag is one history gesture; every step asks the
// card's veto before resizing the node in the store.
class ResizeHandles : public QGraphicsObject {
    Q_OBJECT
public:
    enum Edge { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    struct Options {
        int sides = Left | Right; // edges with a side handle
        bool corners = false;
        double minWidth = 0;
        double minHeight = 0;
        // Accepts or refuses a proposed box (card coordinates of the board: x, y, w, h).
        std::function<bool(const QRectF&)> veto;
        // Writes an accepted box; by default the node's width and height and its position.
        std::function<void(const QRectF&, int edges)> apply;
        // Asked on every step of a corner drag: while it says so, the box keeps the aspect
        // ratio it had when the drag began, and the corner opposite the handle stays put.
        std::function<bool()> keepAspect;
    };

    ResizeHandles(CardView* card, Options options);
    // Handles that go while they are dragged (their card was deleted) still close the gesture.
    ~ResizeHandles() override;

    void setOptions(Options options);
    // Follows the card's size and selection.
    void follow();
    bool resizing() const { return m_dragEdges != 0; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath shape() const override;

    // The handle rectangles in card coordinates, with the edges each one moves.
    struct Handle {
        QRectF rect;
        int edges;
    };
    std::vector<Handle> handles() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void finish();

    CardView* m_card;
    QPointer<BoardStore> m_store; // the store of the resize under way
    Options m_options;
    int m_dragEdges = 0;
    QPointF m_pressScene;
    QRectF m_startBox;
};

// Side handles for a card whose width the user sets: made the first time the card is selected,
// then kept in step with it.
void followWidthHandles(CardView* card, ResizeHandles*& handles, bool selected, double minWidth);

} // namespace pinora
