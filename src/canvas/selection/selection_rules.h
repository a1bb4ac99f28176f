#pragma once

#include "document/state.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace pinora {

// The rectangle spanned by two canvas points, in any direction.
Rect spannedRect(Point a, Point b);

// While a selection rectangle is drawn: every card it overlaps at all.
QStringList cardsTouchedBy(const NodeList& cards, const Rect& rect);
// At its release: a frame only when its whole box lies inside (edges may touch), any other card
// when its box overlaps the rectangle with positive area. Ids in list order.
QStringList cardsSelectedBy(const NodeList& cards, const Rect& rect);

// Whether the cards' selected flags are exactly these ids.
bool selectionEquals(const NodeList& cards, const QStringList& ids);

// How the drop-target hit test sees the window around the canvas.
struct DropProbe {
    // The board of a drop-board marker under the pointer (a header breadcrumb or the Back
    // button), if any.
    std::optional<QString> markerBoardId;
    // For an expanded column card under the pointer: how many of its card rows have their
    // vertical middle on screen above the pointer.
    std::function<int(const Node& column)> rowsAbove;
};

// The board tile, column (with its insertion index) or breadcrumb under the pointer, for cards
// of these kinds being dragged; the dragged cards themselves are skipped. A column never takes
// kinds that cannot live in one: over it there is no target at all.
std::optional<DropTarget> dropTargetAt(const State& state, Point canvasPoint, const DropProbe& probe,
                                       const QStringList& excludedIds, std::span<const NodeType> kinds);

} // namespace pinora
