#include "cards/shell/card_part_accessible.h"

#include "canvas/canvas_view.h"

#include <QWindow>

namespace pinora {

QWindow* CardPartAccessible::window() const
{
    const CardView* card = partCard();
    const CanvasView* canvas = card ? card->context().canvas : nullptr;
    return canvas && canvas->window() ? canvas->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CardPartAccessible::parent() const
{
    CardView* card = partCard();
    return card ? QAccessible::queryAccessibleInterface(card) : nullptr;
}

QRect CardPartAccessible::rect() const
{
    const CardView* card = partCard();
    const CanvasView* canvas = card ? card->context().canvas : nullptr;
    const QRectF local = card ? partRect() : QRectF();
    if (!canvas || local.isEmpty())
        return {};
    const QRect onView = canvas->viewportTransform().mapRect(card->mapRectToScene(local)).toRect();
    return QRect(canvas->viewport()->mapToGlobal(onView.topLeft()), onView.size());
}

} // namespace pinora
