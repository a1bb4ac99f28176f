#pragma once

#include "document/records.h"

#include <QAccessible>
#include <QString>

namespace pinora {

class CanvasView;
class CardView;

// The canvas as assistive technology sees it. Cards are graphics items, which Qt's accessibility
// knows nothing of: the canvas's interface lists the card views of the shown board as its
// children, in the board's list order, followed by the canvas's visible widgets (fit-view
// control, card toolbars). Each card reports the role and name its view gives
// (CardView::accessibleRole, accessibleName), its selected and focused state, its box on the
// screen and its actions.
//
// Nothing here runs while the canvas is drawn or panned: interfaces are made when a client
// asks, and their answers are worked out at that moment. Called first thing by every canvas.
void installCanvasAccessibility(CanvasView* canvas);

// The name each card kind goes by ("Note", "To-do", "Drawing").
QString cardKindName(NodeType type);
// The role a card of a kind takes unless its view says otherwise.
QAccessible::Role defaultCardRole(NodeType type);

// Notifications for clients that listen; each is a no-op while none does.
namespace accessibility {
void cardFocused(CardView* card);
void cardSelectionChanged(CardView* card);
void cardNameChanged(CardView* card);
// Cards came or went on the canvas.
void canvasCardsChanged(CanvasView* canvas);
} // namespace accessibility

} // namespace pinora
