#pragma once

#include "document/records.h"

#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

// Geometry of freehand strokes: their path, how near a point lies to one, and the conversions
// between a sketch on the canvas and a drawing card.
namespace pinora {

using StrokePtr = std::shared_ptr<const Stroke>;
// A sketch's strokes in canvas coordinates. Strokes are shared between the list and its undo
// steps, so a step costs one pointer per stroke.
using SketchStrokes = std::vector<StrokePtr>;

// Stored coordinates and widths keep one decimal.
double roundTenth(double value);

// The smoothed path through recorded points (x0, y0, x1, y1 ...): one point is a zero-length
// segment (a dot with a round cap), two a straight segment, more a chain of quadratic curves
// through the midpoints, ending straight on the last point.
QPainterPath strokePath(const std::vector<double>& points);
// A run of that path, for drawing a long stroke in pieces: the curves through points first to
// last - 1 (each ending halfway to the next point), starting where the curve before them ends,
// and with withEnd the closing straight segment. Needs at least three points.
QPainterPath strokePathPart(const std::vector<double>& points, size_t first, size_t last, bool withEnd);
// A pen for drawing a stroke: its colour and width, round caps and joins.
QPen strokePen(const Stroke& stroke, double widthScale = 1);

// Distance from p to the stroke's recorded points: to the point itself for a single point,
// otherwise to the nearest of its segments. Infinite for a stroke without points.
double distanceToStroke(const std::vector<double>& points, QPointF p, double scaleX = 1, double scaleY = 1);

// The box a stroke's recorded points span (without its width); empty for no points.
std::optional<QRectF> pointBounds(const std::vector<double>& points);

// A drawing card made from canvas strokes: its box (x, y, width, height) and its data, with
// the strokes moved into the box's own space. None when no stroke has a point.
struct DrawingCard {
    Rect box;
    DrawingData data;
};
std::optional<DrawingCard> drawingFromSketch(const SketchStrokes& strokes);

// A drawing card's strokes on the canvas: scaled by the card's width over its natural width
// and moved to its position, rounded to one decimal.
SketchStrokes sketchFromDrawing(const Node& node);

std::vector<Stroke> recoloredStrokes(const std::vector<Stroke>& strokes, const QString& color);

} // namespace pinora
