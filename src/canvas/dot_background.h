#pragma once

#include "document/records.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;
class QRegion;

namespace pinora {

namespace theme {
class CanvasTheme;
}

// The canvas background: the theme's colour and, for the dots pattern, one dot every
// kGridSpacing canvas units.
//
// The dotted background of the whole view, a margin wider on every side, is kept in a sheet
// drawn for the current zoom and colours; a frame copies its part of the sheet. A pan by whole
// pixels moves the copy, and past the margin the sheet is scrolled and only the strip that
// comes into it is drawn. Drawing the dots is a transformed texture fill that Qt's raster
// engine hands to its thread pool and waits for: a frame, or the thin strip a pan step
// exposes, is far cheaper to copy than that hand-off.
class DotBackground {
public:
    static constexpr double kGridSpacing = 24;
    static constexpr double kDotSize = 1.25;
    // How far the sheet reaches past the view on every side, in view pixels.
    static constexpr int kMargin = 64;

    // Paints `sceneRect` of a view of `viewSize` pixels whose transform is `viewport`; `viewRect`
    // is the same area in view pixels.
    void paint(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect, const Viewport& viewport,
               const theme::CanvasTheme& colors, const QSize& viewSize);
    // The same, drawn directly: for screens with a pixel ratio other than 1, and as the
    // reference the sheet is checked against.
    void paintDirect(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect,
                     const Viewport& viewport, const theme::CanvasTheme& colors);

private:
    struct Dots {
        double spacing = 0;
        double stretch = 1;
    };
    Dots ensureTile(const Viewport& viewport, const theme::CanvasTheme& colors);
    // Fills `area` (device pixels of the painter, untransformed) with the colour and the dots of
    // a view whose pan is `pan`, in bands of rows small enough to stay on this thread.
    void fillSheet(QPainter& painter, const QRegion& area, QPointF pan, const Dots& dots,
                   const theme::CanvasTheme& colors) const;

    QPixmap m_tile;
    quint64 m_tileKey = 0;

    QPixmap m_sheet;
    quint64 m_sheetKey = 0;
    QSize m_sheetView;
    QPointF m_anchor; // the pan the sheet's middle shows
};

} // namespace pinora
