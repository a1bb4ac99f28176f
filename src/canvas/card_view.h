#pragma once

#include "canvas/card_detail.h"
#include "document/records.h"
#include "document/state.h"

#include <QAccessible>
#include <QGraphicsObject>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace pinora {

class BoardStore;
class CanvasView;
class CardPicture;

// What a card view is told when it is made: the store it dispatches to, the canvas it sits on
// and the board being shown.
struct CardViewContext {
    BoardStore* store = nullptr;
    CanvasView* canvas = nullptr;
    QString boardId;
    // The card is far from the view as the board opens: a view may put off laying out its
    // content (showing an estimated size, sizeKnown() false) until completeLayout().
    bool offScreen = false;
    // The card is an item of a column (boardId is the column's board), not a card of the canvas.
    bool inColumn = false;
};

// The base of every card view on the canvas: one QGraphicsObject per node, placed at the
// node's position, drawing the node record it was last given. The canvas hands it a new record
// only when the record changed; the view compares what it draws from and relays out only then.
//
// Local coordinates: (0, 0) is the card's top-left corner; cardSize() is its laid-out box.
// Subclasses paint the body in paintCard(); the base adds the decorations every card shares
// (lock badge, keyboard-focus outline).
class CardView : public QGraphicsObject {
    Q_OBJECT
public:
    CardView(const CardViewContext& context, const NodePtr& node);
    ~CardView() override;

    const NodePtr& node() const { return m_node; }
    const QString& nodeId() const { return m_node->id; }
    const CardViewContext& context() const { return m_context; }

    // Takes a newer record of the same card. Geometry and position follow; the subclass hears
    // of it in nodeChanged().
    void setNode(const NodePtr& node);

    // The card's laid-out size (own width and height where the kind uses them, otherwise what
    // the content needs).
    virtual QSizeF cardSize() const = 0;

    // False while the size is an estimate of a put-off layout; the canvas then completes it in
    // idle time and reports only known sizes to the store.
    virtual bool sizeKnown() const { return true; }
    virtual void completeLayout() {}

    // The board a drop onto this card would move cards into (a board tile's board); empty for
    // every other card. This is the canvas's "data-drop-board-id" marker.
    virtual QString dropBoardId() const { return {}; }
    // The id of the card inside a column under the point (local coordinates), for the context
    // menu and drop routing; empty when there is none ("data-child-id").
    virtual QString childIdAt(const QPointF&) const { return {}; }

    // Whether the card's pointer area (shape()) reaches outside its box, like a frame's edge
    // bands; otherwise the canvas counts only points inside the box as the card's.
    virtual bool pointerAreaOutsideBox() const { return false; }

    // Whether the view's own children (fields, buttons) take a press at this local point, so
    // the canvas leaves it to them instead of selecting or panning.
    virtual bool wantsPointerAt(const QPointF&) const { return false; }
    // The document changed around the card (boards, other boards' cards, the drop target).
    // Views that show more than their own record (board tiles) override it.
    virtual void documentChanged(const State& state, const State& previous) {}
    // The store asked this card to start editing (a new card, Enter, the card menu's Edit).
    // Called once per request by the canvas, which answers the request itself; kinds with
    // nothing to edit ignore it.
    virtual void editRequested() {}
    // The view of a card shown inside this one (a column's items), by the shown card's id.
    virtual CardView* shownCardView(const QString& nodeId) { return nullptr; }

    // A primary click on the card, already counted as a click (not the end of a drag).
    virtual void clicked(Qt::KeyboardModifiers) {}
    // The same click with the point it was made at (local coordinates), for cards whose click
    // depends on where it lands (a checklist edits the row under it).
    virtual void clickedAt(const QPointF&, Qt::KeyboardModifiers modifiers) { clicked(modifiers); }

    // What assistive technology is told of the card: by default the role of its kind and the
    // kind's name ("Image"); kinds with words of their own (notes, titles, board tiles) give
    // those. Asked only when a client asks, never while drawing.
    virtual QAccessible::Role accessibleRole() const;
    virtual QString accessibleName() const;
    // Controls painted on the card that assistive technology sees as its children, after the
    // cards shown inside it (a checklist's check boxes and buttons); objects with interfaces of
    // their own, owned by the card.
    virtual QList<QObject*> accessibleParts() const { return {}; }
    // The card's press action for assistive technology (a board tile opens its board).
    virtual bool hasPressAction() const { return false; }
    virtual void press() {}
    // The keyboard focus came to the card or something on it (a field), or left it; the card
    // shell shows it.
    virtual void focusInsideChanged(bool) {}
    // A primary double click on the card itself (not on its own controls), after the press the
    // canvas made of it; local coordinates.
    virtual void doubleClicked(const QPointF&) {}
    // Files dragged from outside over a point of the card (local coordinates): the card that
    // takes files there (an empty image card takes a picture; a column answers for its items),
    // if any. That card hears while the drag hovers over it and is offered the drop first; a
    // drop it does not take goes on to the canvas.
    virtual CardView* fileTakerAt(const QPointF&) { return nullptr; }
    virtual void fileDragHover(bool) {}
    virtual bool dropFiles(const QList<QUrl>&) { return false; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool showsFocusOutline() const { return m_focusOutline; }
    // The level of detail the card was last painted at.
    CardDetail lastDetail() const { return m_lastDetail; }

Q_SIGNALS:
    // The laid-out size changed (content reflowed, or a new width).
    void sizeChanged();

protected:
    virtual void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) = 0;
    // Called after setNode with the record drawn before.
    virtual void nodeChanged(const NodePtr& previous) {}
    // How far the body's painting reaches outside the card box (shadows, rings).
    virtual qreal paintMargin() const { return 14; }
    // The card as a plain box when it is tiny on the screen; kinds without one are drawn from
    // a picture of themselves at any small size.
    virtual std::optional<CardSilhouette> silhouette() const { return std::nullopt; }
    // Subclasses call this when their laid-out size changes.
    void layoutChanged();

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintFull(QPainter& painter, const QStyleOptionGraphicsItem* option);
    void paintFocusOutline(QPainter& painter) const;
    void paintLockBadge(QPainter& painter) const;

    CardViewContext m_context;
    NodePtr m_node;
    bool m_focusOutline = false;
    CardDetail m_lastDetail = CardDetail::Full;
    std::unique_ptr<CardPicture> m_picture; // made the first time the card is drawn from one
};

} // namespace pinora
