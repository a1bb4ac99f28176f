/*
 * Paints a rounded card inset by margin() on every side, so the floating shadow around it stays
 * inside the widget.
 */
#include "app/floating_card.h"

#include "canvas/theme.h"

#include <QPainter>

#include <cmath>

namespace pinora {

FloatingCard::FloatingCard(double radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

int FloatingCard::margin()
{
    // Rounded up so that a fractional shadow reach is never clipped.
    return static_cast<int>(std::ceil(theme::shadowReach(theme::Shadow::Float)));
}

void FloatingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double reach = margin();
    const QRectF card = QRectF(rect()).adjusted(reach, reach, -reach, -reach);
    theme::paintShadow(p, card, m_radius, theme::Shadow::Float);
    p.setPen(QPen(theme::line, 1));
    p.setBrush(theme::card);
    // The half-pixel inset centres the 1 px border on whole pixels.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace pinora
