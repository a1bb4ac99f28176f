#include "app/backdrop_blur.h"

#include "cards/image/picture_painting.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace pinora {

namespace {

// Blurred at a quarter of its size: a blur of 12 px is then 3 px wide and costs next to nothing.
constexpr int kShrink = 4;

} // namespace

bool BackdropBlur::paint(QPainter& painter, QWidget& widget, const QRect& dirty)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage& frame = *static_cast<const QImage*>(device);
    if (frame.depth() != 32)
        return false;
    const QRect box = widget.rect();
    if (dirty.contains(box)) {
        const QRect source = painter.deviceTransform().mapRect(QRectF(box)).toAlignedRect() & frame.rect();
        if (source.isEmpty())
            return false;
        // The part of the frame under the widget, without a copy.
        const QImage under(frame.constScanLine(source.top()) + source.left() * 4, source.width(),
                           source.height(), frame.bytesPerLine(), frame.format());
        const double scale = double(source.width()) / box.width();
        m_blurred =
            under.scaled(std::max(1, source.width() / kShrink), std::max(1, source.height() / kShrink),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        boxBlur(m_blurred, std::max(1, int(std::floor(m_radius * scale / kShrink + 0.5))));
    } else {
        QMetaObject::invokeMethod(&widget, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        if (m_blurred.isNull())
            return false;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(box), m_blurred);
    painter.restore();
    return true;
}

} // namespace pinora
