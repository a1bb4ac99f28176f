#include "canvas/viewport_geometry.h"

#include <algorithm>
#include <cmath>

namespace pinora {

double clampZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return 1;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

Viewport zoomAbout(const Viewport& from, double zoom, QPointF anchor)
{
    const double z = clampZoom(zoom);
    const double cx = (anchor.x() - from.x) / from.zoom, cy = (anchor.y() - from.y) / from.zoom;
    return {anchor.x() - cx * z, anchor.y() - cy * z, z};
}

Viewport centered(Point canvasPoint, double zoom, QSizeF viewSize)
{
    const double z = clampZoom(zoom);
    return {viewSize.width() / 2 - canvasPoint.x * z, viewSize.height() / 2 - canvasPoint.y * z, z};
}

Point centerOf(const Viewport& viewport, QSizeF viewSize)
{
    return {(viewSize.width() / 2 - viewport.x) / viewport.zoom,
            (viewSize.height() / 2 - viewport.y) / viewport.zoom};
}

Viewport fitted(const QRectF& bounds, QSizeF viewSize, double padding)
{
    const double zoom = clampZoom(std::min(viewSize.width() / (bounds.width() * (1 + 2 * padding)),
                                           viewSize.height() / (bounds.height() * (1 + 2 * padding))));
    const QPointF c = bounds.center();
    return centered({c.x(), c.y()}, zoom, viewSize);
}

} // namespace pinora
