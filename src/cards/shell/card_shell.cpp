#include "cards/shell/card_shell.h"

#include "canvas/theme.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QThread>
#include <QVariantAnimation>

#include <cmath>

namespace pinora {

namespace {

theme::Shadow shadowOf(const CardShell::State& s)
{
    return (s.selected || s.hover) ? theme::Shadow::CardHover : theme::Shadow::Card;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

CardShell::CardShell(QGraphicsItem* item, QObject* parent) : QObject(parent), m_item(item) {}

QColor CardShell::borderColor(const State& s)
{
    if (s.selected)
        return theme::accent;
    if (s.hover || s.focusInside)
        return theme::lineStrong;
    return theme::line;
}

double CardShell::reach()
{
    return theme::shadowReach(theme::Shadow::CardHover);
}

bool CardShell::transitioning() const
{
    return m_t < 1;
}

void CardShell::setState(const State& state)
{
    if (state == m_to)
        return;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(theme::kTransitionMs);
        m_animation->setEasingCurve(theme::standardEasing());
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_t = v.toDouble();
            m_item->update();
        });
    }
    m_from = m_to;
    m_to = state;
    m_t = 0;
    m_animation->stop();
    m_animation->start();
    m_item->update();
}

void CardShell::finishTransition()
{
    if (m_animation)
        m_animation->stop();
    m_from = m_to;
    m_t = 1;
}

namespace {

// The shell as it is drawn: shadow, selection ring, border and body, between two states.
void drawShell(QPainter& p, const QRectF& box, const QColor& fill, const CardShell::State& from,
               const CardShell::State& to, double t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadowBlend(p, box, CardShell::kRadius, shadowOf(from), shadowOf(to), t);
    // The selection ring: 2 px of accent at 30% just outside the border.
    const double ring = (from.selected ? 1 - t : 0) + (to.selected ? t : 0);
    if (ring > 0) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3 * ring), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), CardShell::kRadius + 1, CardShell::kRadius + 1);
    }
    p.setPen(QPen(mix(CardShell::borderColor(from), CardShell::borderColor(to), t), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CardShell::kRadius - 0.5, CardShell::kRadius - 0.5);
    p.restore();
}

bool whole(double v)
{
    return v == std::round(v);
}

} // namespace

void CardShell::paint(QPainter& p, const QRectF& box, const QColor& fill) const
{
    // A shell at rest whose box lies on whole device pixels is drawn, on the UI thread, from a
    // picture of itself made once per size, scale, colour and state: the pixels of drawing it
    // (at the same pixel phase; only the rounding of compositing once differs, by 3 of 255 at
    // most), one blit instead of a dozen antialiased shapes. Cards of one size share it, and a
    // pulsing placeholder draws its few colours from it.
    const QTransform& device = p.deviceTransform();
    const QRectF on = device.mapRect(box);
    const double scale = device.m11();
    const QCoreApplication* app = QCoreApplication::instance();
    if (transitioning() || !app || QThread::currentThread() != app->thread() || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster || p.opacity() != 1 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.device()->devicePixelRatio() != 1 ||
        device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale || !whole(on.x()) ||
        !whole(on.y()) || !whole(on.width()) || !whole(on.height())) {
        drawShell(p, box, fill, m_from, m_to, m_t);
        return;
    }
    const int margin = int(std::ceil((reach() + 2) * scale)) + 1;
    const QString key = QStringLiteral("card shell %1x%2 %3 %4 %5%6%7")
                            .arg(on.width())
                            .arg(on.height())
                            .arg(scale)
                            .arg(fill.rgba(), 8, 16)
                            .arg(int(m_to.hover))
                            .arg(int(m_to.selected))
                            .arg(int(m_to.focusInside));
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // A shell seen only once draws directly: a card being resized, or the only card of its
        // size during a zoom, would make a picture for every frame and use it once.
        static QSet<QString> seenOnce;
        if (!seenOnce.contains(key)) {
            if (seenOnce.size() > 4096)
                seenOnce.clear();
            seenOnce.insert(key);
            drawShell(p, box, fill, m_from, m_to, m_t);
            return;
        }
        seenOnce.remove(key);
        QImage image(int(on.width()) + 2 * margin, int(on.height()) + 2 * margin,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter q(&image);
            // The box lands on (margin, margin), at the same scale as on the device.
            q.setTransform(QTransform::fromScale(scale, scale) *
                           QTransform::fromTranslate(margin - box.x() * scale, margin - box.y() * scale));
            drawShell(q, box, fill, m_to, m_to, 1);
        }
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    const double m = margin / scale;
    p.drawPixmap(box.adjusted(-m, -m, m, m), picture, QRectF(picture.rect()));
}

QColor shellFill(const std::optional<QString>& color, bool tinted)
{
    if (color) {
        const QColor c(*color);
        if (c.isValid())
            return c;
    }
    return tinted ? theme::cardTint : theme::card;
}

} // namespace pinora
