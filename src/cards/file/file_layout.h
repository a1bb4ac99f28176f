#pragma once

#include <QRectF>
#include <QSizeF>

namespace pinora {

// Where the parts of a file card go, in card coordinates.
struct FileCardLayout {
    QSizeF size;
    QRectF band;    // the preview band across the top; empty without one
    QRectF page;    // the first page's top: 4 px left of and 2 px above the band, 24 px wider, 8 px taller
    QRectF iconBox; // 40 x 48 at the start of the info row
    QRectF text;    // beside it: the name and the line under it
};

inline constexpr double kDefaultFileCardWidth = 320;
inline constexpr double kMinFileCardWidth = 200;
inline constexpr double kEmptyFileCardHeight = 140;

// The preview band is round(width x 0.6) high.
double previewBandHeight(double width);

// A card holding a file, with or without a preview band, at a width.
FileCardLayout fileCardLayout(double width, bool withBand);

} // namespace pinora
