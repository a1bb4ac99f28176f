#pragma once

#include "document/records.h"
#include "document/state.h"

#include <QPoint>
#include <QPointF>

#include <optional>

namespace pinora {

class CanvasView;
class CardDrag;

// How many of a column's card rows have their vertical middle on screen above a point of the
// canvas view: the insertion index of a drop there. 0 when the card is not a shown column.
int columnRowsAbove(const CanvasView& canvas, const Node& column, const QPointF& viewPoint);

// Lets the canvas's card drags (and the tools and files dragged over it) insert into columns at
// the rows' insertion point.
void connectColumnRows(CardDrag& drag, const CanvasView& canvas);

// The drop target under a global pointer position for a card of this kind taken out of a
// column: a header board, a board tile or a column (at its rows' insertion index); nothing is
// excluded.
std::optional<DropTarget> childDropTargetAt(const CanvasView& canvas, const QPoint& global, NodeType kind);

// Whether a global point lies on the canvas surface itself (not on a widget floating over it).
bool overCanvas(const CanvasView& canvas, const QPoint& global);

} // namespace pinora
