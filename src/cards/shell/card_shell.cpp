#include "cards/shell/card_shell.h"

#include "canvas/theme.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QVariantAnimation>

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

void CardShell::paint(QPainter& p, const QRectF& box, const QColor& fill) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    theme::paintShadowBlend(p, box, kRadius, shadowOf(m_from), shadowOf(m_to), m_t);
    // The selection ring: 2 px of accent at 30% just outside the border.
    const double ring = (m_from.selected ? 1 - m_t : 0) + (m_to.selected ? m_t : 0);
    if (ring > 0) {
        p.setPen(QPen(theme::withAlpha(theme::accent, 0.3 * ring), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), kRadius + 1, kRadius + 1);
    }
    p.setPen(QPen(mix(borderColor(m_from), borderColor(m_to), m_t), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    p.restore();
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
