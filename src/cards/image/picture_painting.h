#pragma once

#include "cards/image/image_geometry.h"
#include "cards/image/picture_library.h"

class QPainter;

namespace pinora {

// Draws the picture as the layout places it in a box whose top-left corner is at origin: the
// stage turned and mirrored, clipped to the stage, from the copy of the picture nearest the
// size it reaches on the device.
void paintPicture(QPainter& painter, const Picture& picture, const PictureLayout& layout,
                  const QPointF& origin = {});

// A box's drawing of the picture blurred as a hidden picture shows it: the blur radius is in
// box units. Made small and blurred there, so it is cheap; the caller scales it over the box.
QImage blurredPicture(const Picture& picture, const ImageData& data, const QSizeF& box, PictureFit fit,
                      double radius);

// Three passes of a box blur over premultiplied pixels, edges extended.
void boxBlur(QImage& image, int radius);

} // namespace pinora
