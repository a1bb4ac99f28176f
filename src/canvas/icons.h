#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>

class QPainter;

namespace pinora {

// Line icons drawn on a 24-unit grid with 2-unit round strokes, made once per colour and size.
enum class Icon {
    Minus,
    Plus,
    CrossedCircle,
    AlignLeft,
    AlignCenter,
    AlignRight,
    RotateLeft,
    RotateRight,
    Palette,
    Pencil,
    ArrowLeft,
    ChevronRight,
    Undo,
    Redo,
    Close,
    Gear,
    TextSmaller,
    TextLarger,
    Eraser,
    Crop,
    FlipHorizontal,
    FlipVertical,
    Eye,
    EyeOff,
    Picture,
    PictureOff,
    Paperclip,
    // Documents by kind of file: plain, with text lines, headphones, a play symbol, a zipper,
    // a table or code brackets.
    File,
    FileText,
    FileAudio,
    FileVideo,
    FileArchive,
    FileSheet,
    FileCode,
    Link,
    // Four corner brackets: fit the view to the cards.
    FitView,
    Magnifier,
};

// Pixmaps are kept per icon, colour, size and stroke until the application ends.
QPixmap iconPixmap(Icon icon, const QColor& color, int size, double strokeWidth = 2);
// An icon with the normal colour and a disabled look.
QIcon lineIcon(Icon icon, const QColor& color, int size, const QColor& disabled = QColor(0x9b, 0x9b, 0x9b));
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color, double strokeWidth = 2);

// The board glyph: three rounded rectangles on the (10, 10, 44, 44) view box.
QPainterPath boardGlyphPath(const QRectF& box);
// The brand mark on its 64-unit grid: the gradient square with the glyph's three white blocks.
void paintBrandMark(QPainter& painter, const QRectF& box);

} // namespace pinora
