#include "cards/image/image_geometry.h"

#include "cards/shell/resize_handles.h"

#include <algorithm>

namespace pinora {

int imageRotation(const ImageData& data)
{
    const int r = int(data.rotation.value_or(0));
    return ((r % 360) + 360) % 360;
}

Crop imageCrop(const ImageData& data)
{
    return data.crop.value_or(Crop{});
}

namespace {
bool sideways(const ImageData& data)
{
    const int r = imageRotation(data);
    return r == 90 || r == 270;
}
double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

QSizeF croppedSize(const ImageData& data)
{
    const Crop c = imageCrop(data);
    return {c.width * data.naturalWidth, c.height * data.naturalHeight};
}

QSizeF shownSize(const ImageData& data)
{
    const QSizeF s = croppedSize(data);
    return sideways(data) ? s.transposed() : s;
}

QSizeF turnedFullSize(const ImageData& data)
{
    const QSizeF s(data.naturalWidth, data.naturalHeight);
    return sideways(data) ? s.transposed() : s;
}

double imageAspect(const ImageData& data)
{
    const QSizeF s = shownSize(data);
    if (s.width() == 0 || s.height() == 0)
        return 1.6;
    return s.width() / s.height();
}

QTransform PictureLayout::stageTransform() const
{
    // Applied to a point in reverse order of the calls: to the stage centre, mirror, turn,
    // then out to where the stage centre sits in the box.
    QTransform t;
    t.translate(stage.center().x(), stage.center().y());
    t.rotate(rotation);
    t.scale(flipH ? -1 : 1, flipV ? -1 : 1);
    t.translate(-stage.width() / 2, -stage.height() / 2);
    return t;
}

PictureLayout layoutPicture(const ImageData& data, double width, double height, PictureFit fit)
{
    const QSizeF shown = shownSize(data);
    const double sx = shown.width() == 0 ? 0 : width / shown.width();
    const double sy = shown.height() == 0 ? 0 : height / shown.height();
    const double s = fit == PictureFit::contain ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF cropped = croppedSize(data);
    PictureLayout out;
    out.scale = s;
    const QSizeF stage(cropped.width() * s, cropped.height() * s);
    out.stage = QRectF(QPointF((width - stage.width()) / 2, (height - stage.height()) / 2), stage);
    const Crop c = imageCrop(data);
    out.picture = QRectF(-c.x * data.naturalWidth * s, -c.y * data.naturalHeight * s, data.naturalWidth * s,
                         data.naturalHeight * s);
    out.rotation = imageRotation(data);
    out.flipH = data.flipH.value_or(false);
    out.flipV = data.flipV.value_or(false);
    return out;
}

FlipFieldName flipField(const ImageData& data, FlipDirection direction)
{
    return (direction == FlipDirection::horizontal) == sideways(data) ? FlipFieldName::flipV
                                                                      : FlipFieldName::flipH;
}

int addRotation(int rotation, int delta)
{
    return ((rotation + delta) % 360 + 360) % 360;
}

QPointF mapPoint(const ImageData& data, const QPointF& point, MapDirection direction)
{
    const bool fh = data.flipH.value_or(false), fv = data.flipV.value_or(false);
    auto mirror = [&](QPointF p) { return QPointF(fh ? 1 - p.x() : p.x(), fv ? 1 - p.y() : p.y()); };
    const double x = point.x(), y = point.y();
    const int r = imageRotation(data);
    if (direction == MapDirection::toShown) {
        const QPointF m = mirror(point);
        switch (r) {
        case 90:
            return {1 - m.y(), m.x()};
        case 180:
            return {1 - m.x(), 1 - m.y()};
        case 270:
            return {m.y(), 1 - m.x()};
        default:
            return m;
        }
    }
    QPointF unturned;
    switch (r) {
    case 90:
        unturned = {y, 1 - x};
        break;
    case 180:
        unturned = {1 - x, 1 - y};
        break;
    case 270:
        unturned = {1 - y, x};
        break;
    default:
        unturned = point;
        break;
    }
    return mirror(unturned);
}

QRectF shownCrop(const ImageData& data)
{
    const Crop c = imageCrop(data);
    const QPointF a = mapPoint(data, {c.x, c.y}, MapDirection::toShown);
    const QPointF b = mapPoint(data, {c.x + c.width, c.y + c.height}, MapDirection::toShown);
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

Crop naturalCrop(const ImageData& data, const QRectF& shown)
{
    const QPointF a = mapPoint(data, shown.topLeft(), MapDirection::toNatural);
    const QPointF b = mapPoint(data, shown.bottomRight(), MapDirection::toNatural);
    const double x = std::min(a.x(), b.x()), y = std::min(a.y(), b.y());
    const double w = std::abs(a.x() - b.x()), h = std::abs(a.y() - b.y());
    const double x0 = clamp01(x), y0 = clamp01(y);
    return Crop{x0, y0, clamp01(x + w) - x0, clamp01(y + h) - y0};
}

double imageHeightInColumn(const ImageData* data, double width)
{
    if (!data || !data->assetId || data->naturalWidth <= 0)
        return 140;
    return std::floor(width / imageAspect(*data) + 0.5);
}

CropFrame cropFrame(const ImageData& data, const QSizeF& cardSize)
{
    const QSizeF shown = shownSize(data);
    const double scale = shown.width() == 0 ? 0 : cardSize.width() / shown.width();
    const QSizeF picture = turnedFullSize(data) * scale;
    const QRectF crop = shownCrop(data);
    return {picture, QPointF(-crop.x() * picture.width(), -crop.y() * picture.height())};
}

QRectF dragCropRect(const QRectF& start, CropGrip grip, const QPointF& delta, const QSizeF& picture)
{
    const double pw = picture.width(), ph = picture.height();
    if (grip == CropGrip::move) {
        QRectF r = start;
        r.moveLeft(std::min(std::max(0.0, start.x() + delta.x()), pw - start.width()));
        r.moveTop(std::min(std::max(0.0, start.y() + delta.y()), ph - start.height()));
        return r;
    }
    const double m = std::min({16.0, pw, ph});
    double left = start.left(), right = start.right(), top = start.top(), bottom = start.bottom();
    const bool w = grip == CropGrip::nw || grip == CropGrip::w || grip == CropGrip::sw;
    const bool e = grip == CropGrip::ne || grip == CropGrip::e || grip == CropGrip::se;
    const bool n = grip == CropGrip::nw || grip == CropGrip::n || grip == CropGrip::ne;
    const bool s = grip == CropGrip::sw || grip == CropGrip::s || grip == CropGrip::se;
    if (w)
        left = std::min(std::max(0.0, left + delta.x()), right - m);
    if (e)
        right = std::max(std::min(pw, right + delta.x()), left + m);
    if (n)
        top = std::min(std::max(0.0, top + delta.y()), bottom - m);
    if (s)
        bottom = std::max(std::min(ph, bottom + delta.y()), top + m);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF aspectResizeBox(const QRectF& proposed, int edges, double ratio, double minWidth, double minHeight)
{
    if (ratio <= 0)
        return proposed;
    const bool horizontal = edges & (ResizeHandles::Left | ResizeHandles::Right);
    const bool vertical = edges & (ResizeHandles::Top | ResizeHandles::Bottom);
    double w = proposed.width(), h = proposed.height();
    if (horizontal && !vertical)
        h = w / ratio;
    else if (vertical && !horizontal)
        w = h * ratio;
    else if (w / ratio >= h)
        h = w / ratio;
    else
        w = h * ratio;
    if (w < minWidth) {
        w = minWidth;
        h = w / ratio;
    }
    if (h < minHeight) {
        h = minHeight;
        w = h * ratio;
    }
    const double x = edges & ResizeHandles::Left ? proposed.right() - w : proposed.left();
    const double y = edges & ResizeHandles::Top ? proposed.bottom() - h : proposed.top();
    return QRectF(x, y, w, h);
}

} // namespace pinora
