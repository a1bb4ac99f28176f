#pragma once

#include "document/records.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace pinora {

// The view transform of a board as plain values: a canvas point p is drawn at
// p * zoom + (x, y) in view pixels. Every pan and zoom of the canvas is computed here.

inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 3;

// The zoom within the limits; anything not finite is 1.
double clampZoom(double zoom);

// The viewport at `zoom` (clamped) that keeps the canvas point under `anchor` (view pixels)
// where it is.
Viewport zoomAbout(const Viewport& from, double zoom, QPointF anchor);

// The viewport at `zoom` (clamped) that shows `canvasPoint` in the middle of a view of `viewSize`.
Viewport centered(Point canvasPoint, double zoom, QSizeF viewSize);

// The canvas point in the middle of a view of `viewSize`.
Point centerOf(const Viewport& viewport, QSizeF viewSize);

// The viewport that shows `bounds` (canvas units) whole in the middle of the view, with
// `padding` of its size to spare on every side, within the zoom limits.
Viewport fitted(const QRectF& bounds, QSizeF viewSize, double padding = 0.1);

} // namespace pinora
