#pragma once

#include "document/records.h"

#include <QPixmap>
#include <QRect>

class QPainter;

namespace pinora {

namespace theme {
class CanvasTheme;
}

// The canvas background: the theme's colour and, for the dots pattern, one dot every
// kGridSpacing canvas units. The dots are painted from a small tile kept for the current zoom
// and colour, so a pan step only fills the exposed strip from it.
class DotBackground {
public:
    static constexpr double kGridSpacing = 24;
    static constexpr double kDotSize = 1.25;

    // Paints `sceneRect` of a view whose transform is `viewport`; `viewRect` is the same area in
    // view pixels.
    void paint(QPainter& painter, const QRectF& sceneRect, const QRect& viewRect, const Viewport& viewport,
               const theme::CanvasTheme& colors);

private:
    QPixmap m_tile;
    quint64 m_tileKey = 0;
};

} // namespace pinora
