#pragma once

#include "document/node_changes.h"
#include "document/records.h"

#include <vector>

namespace pinora {

// One alignment guide, in canvas units: `x` is a vertical line at x = at from y = from to y = to,
// `y` a horizontal line at y = at.
struct SnapGuide {
    enum class Axis { x, y };
    Axis axis = Axis::x;
    double at = 0;
    double from = 0;
    double to = 0;
    bool operator==(const SnapGuide&) const = default;
};

// Capture distance in screen pixels.
inline constexpr double kSnapThreshold = 6;

// Snaps the cards being dragged to the other cards of the board. The position changes in
// `changes` move together as one box (the union of their card boxes at the new positions); its
// left, centre and right (top, middle, bottom) are pulled onto the nearest anchor of another
// card within 6 screen pixels, ties going to the card earlier in the list. Line cards never
// attract. Changes are shifted in place; `guides` receives the guides to show (cleared when
// nothing snaps, without allocating).
void snapChanges(const NodeList& cards, std::vector<NodeChange>& changes, double zoom,
                 std::vector<SnapGuide>& guides);

} // namespace pinora
