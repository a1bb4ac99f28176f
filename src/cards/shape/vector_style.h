#pragma once

#include "cards/shell/resize_handles.h"

#include <QSizeF>

#include <span>

class QPainter;

// Choices and decorations shared by the shape, line and frame cards.
namespace pinora {

// The line caps with their names, in the order the toolbar shows them: none "None", arrow
// "Arrow", openArrow "Open arrow", dot "Dot", bar "Bar". (Shape kinds: shapeKinds() of the
// palette.)
struct CapKind {
    const char* value;
    const char* name;
};
std::span<const CapKind> capKinds();

// The selection ring of a vector card: 2 units of accent at 30%, 4 units outside the box, with
// 6-unit corners.
void paintSelectionRing(QPainter& painter, const QSizeF& box);
// Corner and side handles for a box of at least minSize x minSize.
ResizeHandles::Options boxHandles(double minSize);

// How far the ring reaches outside the box.
inline constexpr double kSelectionRingReach = 6;

} // namespace pinora
