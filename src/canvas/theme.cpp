#include "canvas/theme.h"

#include "document/palette.h"
#include "document/settings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pinora::theme {

QColor withAlpha(const QColor& c, double opacity)
{
    QColor out = c;
    out.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * c.alphaF()));
    return out;
}

const ShadowSpec& shadowSpec(Shadow shadow)
{
    static const ShadowSpec specs[] = {
        {{{1, 2, 0, QColor(0, 0, 0, 0x0d)}, {0, 0, 1, QColor(0, 0, 0, 0x08)}}},
        {{{4, 12, 0, QColor(0, 0, 0, 0x14)}, {1, 2, 0, QColor(0, 0, 0, 0x0f)}}},
        {{{8, 24, 0, QColor(0, 0, 0, 0x1a)}, {1, 3, 0, QColor(0, 0, 0, 0x0f)}}},
    };
    return specs[int(shadow)];
}

double shadowReach(Shadow shadow)
{
    double reach = 0;
    for (const ShadowLayer& l : shadowSpec(shadow).layers)
        reach = std::max(reach, l.blur + l.spread + std::abs(l.offsetY));
    return std::ceil(reach);
}

namespace {

// One box-blur pass over the alpha of a premultiplied image, horizontally or vertically.
void boxBlur(QImage& img, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    std::vector<int> values(static_cast<size_t>(inner));
    for (int o = 0; o < outer; ++o) {
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(o))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[o];
        };
        for (int i = 0; i < inner; ++i)
            values[size_t(i)] = qAlpha(px(i));
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < inner) ? values[size_t(i)] : 0;
        for (int i = 0; i < inner; ++i) {
            const int a = sum / (2 * r + 1);
            px(i) = qRgba(0, 0, 0, a);
            const int add = i + r + 1, drop = i - r;
            sum += (add < inner ? values[size_t(add)] : 0) - (drop >= 0 ? values[size_t(drop)] : 0);
        }
    }
}

// A Gaussian blur of standard deviation sigma as three box blurs.
void gaussianAlphaBlur(QImage& img, double sigma)
{
    if (sigma <= 0)
        return;
    const int r = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(img, r, true);
        boxBlur(img, r, false);
    }
}

QImage shadowLayerImage(const ShadowLayer& layer, int size, double reach, double radius)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        const QRectF box(reach, reach + layer.offsetY, size - 2 * reach, size - 2 * reach);
        const QRectF shape = box.adjusted(-layer.spread, -layer.spread, layer.spread, layer.spread);
        p.drawRoundedRect(shape, radius + layer.spread, radius + layer.spread);
    }
    gaussianAlphaBlur(img, layer.blur / 2);
    // Tint: scale the mask by the layer's alpha.
    const int alpha = layer.color.alpha();
    for (int y = 0; y < size; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = qRgba(0, 0, 0, qAlpha(row[x]) * alpha / 255);
    }
    return img;
}

struct ShadowPixmap {
    QPixmap pixmap;
    int margin = 0; // slice width on every side, in pixmap pixels
};

const ShadowPixmap& shadowPixmap(Shadow shadow, double radius)
{
    static QHash<quint64, ShadowPixmap> cache;
    const int r = int(std::ceil(radius));
    const quint64 key = (quint64(shadow) << 32) | quint64(r);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const double reach = shadowReach(shadow);
    const int margin = int(reach) + r;
    const int size = 2 * margin + 2;
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        for (const ShadowLayer& layer : shadowSpec(shadow).layers)
            p.drawImage(0, 0, shadowLayerImage(layer, size, reach, r));
    }
    // The box's own area is left to the card body: punch it out so translucent fills do not
    // show the shadow through them.
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(reach, reach, size - 2 * reach, size - 2 * reach), r, r);
    }
    return *cache.insert(key, ShadowPixmap{QPixmap::fromImage(out), margin});
}

} // namespace

void paintShadow(QPainter& painter, const QRectF& box, double radius, Shadow shadow)
{
    const double reach = shadowReach(shadow);
    // Far zoomed out a shadow is less than a pixel wide: skip its slices.
    const QTransform& t = painter.worldTransform();
    if (reach * std::sqrt(t.m11() * t.m11() + t.m12() * t.m12()) < 1)
        return;
    const ShadowPixmap& sp = shadowPixmap(shadow, radius);
    const QRectF area = box.adjusted(-reach, -reach, reach, reach);
    const QRect target = area.toAlignedRect() == area ? area.toRect() : area.toAlignedRect();
    // Slices are laid out in painter units; a box smaller than the slices is drawn with the
    // corners shrunk to fit.
    const int side = int(std::min({double(sp.margin), area.width() / 2, area.height() / 2}));
    if (side <= 0)
        return;
    // The eight slices around the box, each stretched over its part of the target: the middle
    // slice is the box's own area, punched out of the pixmap, so it is not drawn at all (it was
    // a stretched blit of nothing over the whole card).
    const int m = sp.margin, size = sp.pixmap.width();
    const std::array<int, 4> tx{target.left(), target.left() + side, target.left() + target.width() - side,
                                target.left() + target.width()};
    const std::array<int, 4> ty{target.top(), target.top() + side, target.top() + target.height() - side,
                                target.top() + target.height()};
    const std::array<int, 4> source{0, m, size - m, size};
    std::array<QPainter::PixmapFragment, 8> slices;
    int count = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const int w = tx[size_t(column) + 1] - tx[size_t(column)],
                      h = ty[size_t(row) + 1] - ty[size_t(row)];
            const int sw = source[size_t(column) + 1] - source[size_t(column)];
            const int sh = source[size_t(row) + 1] - source[size_t(row)];
            if ((row == 1 && column == 1) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
                continue;
            slices[size_t(count++)] = QPainter::PixmapFragment::create(
                QPointF(0.5 * (tx[size_t(column)] + tx[size_t(column) + 1]),
                        0.5 * (ty[size_t(row)] + ty[size_t(row) + 1])),
                QRectF(source[size_t(column)], source[size_t(row)], sw, sh), double(w) / sw, double(h) / sh);
        }
    painter.drawPixmapFragments(slices.data(), count, sp.pixmap);
}

void paintShadowBlend(QPainter& painter, const QRectF& box, double radius, Shadow from, Shadow to, double t)
{
    if (t <= 0 || from == to) {
        paintShadow(painter, box, radius, from);
        return;
    }
    if (t >= 1) {
        paintShadow(painter, box, radius, to);
        return;
    }
    const double o = painter.opacity();
    painter.setOpacity(o * (1 - t));
    paintShadow(painter, box, radius, from);
    painter.setOpacity(o * t);
    paintShadow(painter, box, radius, to);
    painter.setOpacity(o);
}

double pointsForPixels(double pixels, double dpi)
{
    if (dpi <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        dpi = screen ? screen->logicalDotsPerInchY() : 96;
    }
    return pixels * 72 / dpi;
}

namespace {

// A platform's own font family, unless it is only a generic alias (no desktop font set).
QStringList systemFamily(QFontDatabase::SystemFont which)
{
    const QString family = QFontDatabase::systemFont(which).family();
    static const QStringList generic{QStringLiteral("Sans Serif"), QStringLiteral("sans-serif"),
                                     QStringLiteral("Sans"),       QStringLiteral("Monospace"),
                                     QStringLiteral("monospace"),  QStringLiteral("Helvetica")};
    if (family.isEmpty() || generic.contains(family, Qt::CaseInsensitive))
        return {};
    return {family};
}

} // namespace

QFont uiFont(double pixelSize, int weight)
{
    QFont f;
    f.setFamilies(systemFamily(QFontDatabase::GeneralFont) +
                  QStringList{QStringLiteral("SF Pro Text"), QStringLiteral("Inter"),
                              QStringLiteral("Segoe UI"), QStringLiteral("system-ui"),
                              QStringLiteral("sans-serif")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    if (pixelSize != std::floor(pixelSize))
        f.setPointSizeF(pointsForPixels(pixelSize)); // half pixels: keep the fraction
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

QFont monoFont(double pixelSize)
{
    QFont f;
    f.setFamilies(systemFamily(QFontDatabase::FixedFont) +
                  QStringList{QStringLiteral("SFMono-Regular"), QStringLiteral("Menlo"),
                              QStringLiteral("Monaco"), QStringLiteral("Consolas"),
                              QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                              QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return f;
}

QEasingCurve standardEasing()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0), QPointF(0.2, 1), QPointF(1, 1));
    return curve;
}

QColor gridColorFor(const QString& canvasBackground)
{
    return QColor(mixColors(canvasBackground, QString::fromLatin1(kGridInk), kGridMix));
}

CanvasTheme::CanvasTheme(QObject* parent)
    : QObject(parent), m_canvas(QString::fromLatin1(kDefaultCanvas)),
      m_grid(gridColorFor(QString::fromLatin1(kDefaultCanvas)))
{
}

void CanvasTheme::setCanvasBackground(const QString& color)
{
    if (!parseColor(color))
        return;
    const QColor canvas(color.startsWith(QLatin1Char('#')) ? color : QLatin1Char('#') + color);
    const QColor grid = gridColorFor(canvas.name());
    if (canvas == m_canvas && grid == m_grid)
        return;
    m_canvas = canvas;
    m_grid = grid;
    Q_EMIT changed();
}

void CanvasTheme::setPattern(CanvasPattern pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    Q_EMIT changed();
}

void CanvasTheme::followSettings(const SettingsStore& settings)
{
    auto apply = [this](const Settings& s) {
        setCanvasBackground(s.canvasBackground);
        setPattern(patternFromName(s.canvasPattern));
    };
    apply(settings.settings());
    connect(&settings, &SettingsStore::settingsChanged, this, apply);
}

CanvasPattern CanvasTheme::patternFromName(const QString& name)
{
    return name == QLatin1String("none") ? CanvasPattern::None : CanvasPattern::Dots;
}

} // namespace pinora::theme
