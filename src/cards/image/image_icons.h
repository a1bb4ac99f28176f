#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pinora {

// The line icons of image cards, on the same 24-unit grid as the toolbar kit's icons.
enum class ImageIcon { Crop, FlipHorizontal, FlipVertical, Eye, EyeOff, Picture, PictureOff };

void paintImageIcon(QPainter& painter, ImageIcon icon, const QRectF& box, const QColor& colour,
                    double strokeWidth = 2);
QIcon imageIcon(ImageIcon icon, const QColor& colour, int size);

} // namespace pinora
