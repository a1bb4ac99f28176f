#pragma once

#include "canvas/card_view.h"

namespace pinora {

// What the canvas draws for a card whose kind has no view of its own: a plain card with its
// kind's name, so a card found in a document is never invisible. It can be selected, moved and
// deleted like any card, and is announced by its kind.
class PlainCardView : public CardView {
public:
    using CardView::CardView;
    QSizeF cardSize() const override;

protected:
    void paintCard(QPainter& painter, const QStyleOptionGraphicsItem* option) override;
};

} // namespace pinora
