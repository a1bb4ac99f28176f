#pragma once

#include "document/records.h"

#include <QPainterPath>
#include <QPointF>

class QPainter;

// The straight line with end caps of a line card, shared by the card view, the shape and line
// picker and the cap previews of the style toolbar. Local coordinates of the box.
namespace pinora {

// Inner padding between a line card's box and its endpoints.
inline constexpr double kLinePadding = 12;

struct LineEndpoints {
    QPointF start;
    QPointF end;
};
// The endpoints in a w x h box with inner padding p: `down` runs from the top-left to the
// bottom-right, `up` from the bottom-left to the top-right.
LineEndpoints lineEndpoints(const QString& diagonal, double w, double h, double padding = kLinePadding);

// Side of the 10 x 10 marker grid for a line width, in canvas units.
double capMarkerSize(double strokeWidth);
// The figure of one cap (filled or stroked as the cap wants) placed at `at`, pointing along
// `direction`; empty for `none`.
QPainterPath capFigure(const QString& cap, const QPointF& at, const QPointF& direction, double strokeWidth);

// Draws the line in its colour: solid with round ends, or dashed (4 x width on, 3 x width off)
// with flat ends, and its caps, the start cap turned to point outwards.
void drawLine(QPainter& painter, const LineData& data, double w, double h, double padding = kLinePadding);
// The accent underlay of a selected line.
void drawLineSelection(QPainter& painter, const LineData& data, double w, double h,
                       double padding = kLinePadding);
// The band along the line that responds to the pointer: max(12, strokeWidth + 8) wide.
QPainterPath lineHitArea(const LineData& data, double w, double h, double padding = kLinePadding);

} // namespace pinora
