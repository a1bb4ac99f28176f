#pragma once

#include "document/records.h"

#include <QPainterPath>

class QPainter;

// The vector figure of a shape card, shared by the card view, the shape and line picker and the
// style toolbars' previews. Coordinates are local to the card box, (0, 0) at its top-left.
namespace pinora {

// Whether the shape draws an outline: a stroke colour and a width above 0.
bool shapeHasOutline(const ShapeData& data);

// The outline of a shape kind in a w x h box, inset by r on every side so that a stroke of
// width 2r stays inside the box. Unknown kinds are drawn as the rectangle. Coordinates are
// rounded to two decimals, so the figure is the same wherever it is drawn.
QPainterPath shapeOutline(const QString& shape, double w, double h, double inset);
// The outline for the card's data: inset by half the stroke width when it has an outline.
QPainterPath shapeOutline(const ShapeData& data, double w, double h);

// Fills the outline with the fill colour (if any) and strokes it with round joins (if it has an
// outline).
void drawShape(QPainter& painter, const ShapeData& data, double w, double h);

// What responds to the pointer: the painted fill and outline; an outlined shape without fill is
// also grabbed by a band max(12, strokeWidth) wide along its outline.
QPainterPath shapeHitArea(const ShapeData& data, double w, double h);

} // namespace pinora
