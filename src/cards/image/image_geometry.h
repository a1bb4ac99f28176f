#pragma once

#include "document/card_actions.h"
#include "document/records.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace pinora {

// How a stored picture is shown: cropped, mirrored and turned by quarter turns, all as drawing
// transforms over the untouched stored picture. Sizes are in the picture's natural pixels.

enum class PictureFit { contain, cover };

// The rotation as 0, 90, 180 or 270.
int imageRotation(const ImageData& data);
Crop imageCrop(const ImageData& data);
QSizeF croppedSize(const ImageData& data);
// The cropped size, width and height exchanged when the picture lies on its side.
QSizeF shownSize(const ImageData& data);
// The whole picture's size, exchanged when it lies on its side.
QSizeF turnedFullSize(const ImageData& data);
// Shown width over shown height; 1.6 when either is 0.
double imageAspect(const ImageData& data);

// Where a picture goes in a box: the stage (a rectangle of the cropped size times the scale,
// centred in the box, then mirrored and turned about its centre) and, in the stage's own
// coordinates, the whole stored picture offset so that the kept part fills the stage.
struct PictureLayout {
    QRectF stage;   // box coordinates, before turning and mirroring
    QRectF picture; // stage coordinates
    double scale = 0;
    int rotation = 0;
    bool flipH = false;
    bool flipV = false;
    // Maps stage coordinates to box coordinates (mirror, then turn, about the stage centre).
    QTransform stageTransform() const;
};
PictureLayout layoutPicture(const ImageData& data, double width, double height, PictureFit fit);

// The field a flip toggles: what the user sees mirrors, so on a picture turned sideways the
// axes trade places.
enum class FlipFieldName { flipH, flipV };
FlipFieldName flipField(const ImageData& data, FlipDirection direction);
int addRotation(int rotation, int delta);

// A point (fractions 0 to 1) between the picture's own frame and the shown frame.
enum class MapDirection { toShown, toNatural };
QPointF mapPoint(const ImageData& data, const QPointF& point, MapDirection direction);
// The crop rectangle in the shown frame (fractions).
QRectF shownCrop(const ImageData& data);
// A rectangle of the shown frame (fractions) as a crop in the picture's own frame, clamped to 0...1.
Crop naturalCrop(const ImageData& data, const QRectF& shown);

// Height of an image item inside a column of the given item width.
double imageHeightInColumn(const ImageData* data, double width);

// The crop editor's picture frame: the whole turned picture at the card's scale, placed so that
// the part the card shows now sits on the card box.
struct CropFrame {
    QSizeF picture; // card units
    QPointF offset; // of the picture's top-left corner from the card's
};
CropFrame cropFrame(const ImageData& data, const QSizeF& cardSize);

// What a crop-editor grip or the rectangle itself moves.
enum class CropGrip { move, nw, n, ne, e, se, s, sw, w };
// The rectangle after the pointer travelled by delta (card units) from where the drag began,
// kept inside the picture and never thinner than 16 units (or the picture, when smaller).
QRectF dragCropRect(const QRectF& start, CropGrip grip, const QPointF& delta, const QSizeF& picture);

// The box an aspect-keeping resize gives: the side the handle moves leads (the larger change
// for corners), never below the minimum size; the edges opposite the handle stay put.
QRectF aspectResizeBox(const QRectF& proposed, int edges, double ratio, double minWidth, double minHeight);

} // namespace pinora
