/*
 * Draws decoded pictures into a painter and makes the blurred drawing shown for hidden pictures.
 * paintPicture maps the layout's stage into the painter, picks the halved copy that matches the
 * size the picture reaches on the device, and draws it with smoothing. blurredPicture draws
 * through paintPicture onto a small offscreen image and softens that with boxBlur.
 */
#include "cards/image/picture_painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pinora {

void paintPicture(QPainter& p, const Picture& picture, const PictureLayout& layout, const QPointF& origin)
{
    // A zero or negative scale or an empty stage draws nothing.
    if (layout.scale <= 0 || layout.stage.isEmpty())
        return;
    p.save();
    p.translate(origin);
    p.setTransform(layout.stageTransform(), true);
    p.setClipRect(QRectF(QPointF(0, 0), layout.stage.size()), Qt::IntersectClip);
    const QTransform device = p.deviceTransform();
    // The length of the device transform's first column is its scale with rotation removed; a 2x
    // screen with the stage turned 90 degrees gives m11 0, m12 2, so the factor is 2.
    const double factor = std::hypot(device.m11(), device.m12());
    // At factor 2, a 400 x 300 picture rect asks for a copy at least 800 x 600.
    const QImage& level = picture.levelFor(layout.picture.size() * factor);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(layout.picture, level);
    p.restore();
}

void boxBlur(QImage& image, int radius)
{
    if (radius < 1 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // One buffer sized for the longer side serves both row and column passes. Each pass copies its
    // pixels out first, so writing results back into the image never changes samples the running
    // sum still needs.
    std::vector<QRgb> line(size_t(std::max(w, h)));
    auto pass = [&](QRgb* start, int count, int stride) {
        for (int i = 0; i < count; ++i)
            line[size_t(i)] = start[i * stride];
        const int span = 2 * radius + 1;
        int sum[4] = {0, 0, 0, 0};
        // Indices outside the line read the nearest end pixel, which extends the edge.
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, count - 1))]; };
        // Primes the window sum for pixel 0: 2*radius+1 samples centred on it, so radius 1 reads
        // clamped indices 0, 0, 1.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = at(i);
            sum[0] += qAlpha(c), sum[1] += qRed(c), sum[2] += qGreen(c), sum[3] += qBlue(c);
        }
        for (int i = 0; i < count; ++i) {
            // Written before the window slides. The sum then drops the sample at i - radius and
            // adds the one at i + radius + 1, giving the window for i + 1.
            start[i * stride] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            const QRgb out = at(i - radius), in = at(i + radius + 1);
            sum[0] += qAlpha(in) - qAlpha(out);
            sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out);
            sum[3] += qBlue(in) - qBlue(out);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(reinterpret_cast<QRgb*>(image.scanLine(y)), w, 1);
        auto* bits = reinterpret_cast<QRgb*>(image.bits());
        // Column passes step one scan line per sample, counted in pixels rather than bytes.
        const int stride = int(image.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            pass(bits + x, h, stride);
    }
}

QImage blurredPicture(const Picture& picture, const ImageData& data, const QSizeF& box, PictureFit fit,
                      double radius)
{
    // Drawn at an eighth of the box, a blur of `radius` box units is a few pixels wide.
    constexpr double shrink = 8;
    // A 400 x 300 box gives a 50 x 38 image (37.5 rounded up), and the image is never smaller than
    // 1 x 1.
    const QSize size(std::max(1, int(std::ceil(box.width() / shrink))),
                     std::max(1, int(std::ceil(box.height() / shrink))));
    QImage small(size, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps box units onto the small image, so the layout is still computed at the full box
        // size.
        p.scale(size.width() / box.width(), size.height() / box.height());
        paintPicture(p, picture, layoutPicture(data, box.width(), box.height(), fit));
    }
    // Three box passes of this radius come close to a Gaussian whose deviation is the radius.
    boxBlur(small, std::max(1, int(std::floor(radius / shrink + 0.5))));
    return small;
}

} // namespace pinora
