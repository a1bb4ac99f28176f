#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace pinora {

// How much of a card is drawn, chosen from its size on the screen: everything; a picture of
// the card made at a nearby scale and drawn scaled (no text is laid out or shaped while the
// zoom moves); or, when the card is a few dozen pixels, a plain box in its colour.
enum class CardDetail { Full, Picture, Shape };

namespace card_detail {
// At and above this scale (device pixels per canvas unit) every card is drawn in full, so the
// usual zooms look exactly as drawn directly.
inline constexpr double kFullScale = 0.5;
// Below this many pixels on its longer side a card is a plain shape. Its text would be faint
// bars by then; above it a title's words and a note's real lines still show.
inline constexpr double kShapePixels = 32;
// Above this many pixels on its longer side a card is drawn in full: a picture that large
// saves little and costs much memory.
inline constexpr double kPictureMaxPixels = 512;
} // namespace card_detail

// The level for a card drawn at scale whose box is onScreen device pixels. canShape is false
// for kinds that have no plain shape; they stay pictures however small.
CardDetail cardDetailFor(double scale, QSizeF onScreen, bool canShape = true);

// The scale a card's picture is made at for drawing at scale: the nearest step of a factor of
// the square root of two at or above it, so one picture serves a range of zooms and is only
// ever scaled down, by less than a third.
double pictureScaleFor(double scale);

// A card reduced to a plain box: its fill (none when the card has no box of its own), the
// rounded corners, and where faint bars stand for its text lines.
struct CardSilhouette {
    QColor fill;
    double radius = 8;
    QRectF text;
    double lineHeight = 0;
    QColor ink;
};

// Paints the silhouette of a card of this size at the origin; a selected card keeps its ring.
void paintSilhouette(QPainter& painter, QSizeF size, const CardSilhouette& silhouette, bool selected);

} // namespace pinora
