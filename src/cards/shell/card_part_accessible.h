#pragma once

#include <QAccessibleObject>
#include <QRectF>

namespace pinora {

class CardView;

// The accessible interface of a control painted on a card rather than made of a widget: it
// lives in the card's window as a child of the card, has no children of its own, and sits on
// the screen where the card shows it.
class CardPartAccessible : public QAccessibleObject {
public:
    using QAccessibleObject::QAccessibleObject;

    // The card showing the part (null once it has gone) and the part's box in the card's
    // coordinates (empty while it is not shown).
    virtual CardView* partCard() const = 0;
    virtual QRectF partRect() const = 0;

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QRect rect() const override;
};

} // namespace pinora
