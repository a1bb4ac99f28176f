#include "cards/shell/loading_pulse.h"

#include "canvas/theme.h"

#include <QGraphicsObject>
#include <QVariantAnimation>

namespace pinora {

QVariantAnimation* makeLoadingPulse(QGraphicsObject* item)
{
    auto* pulse = new QVariantAnimation(item);
    pulse->setStartValue(0.0);
    pulse->setKeyValueAt(0.5, 1.0);
    pulse->setEndValue(0.0);
    pulse->setDuration(1400);
    pulse->setLoopCount(-1);
    QObject::connect(pulse, &QVariantAnimation::valueChanged, item, [item] { item->update(); });
    return pulse;
}

QColor pulseFill(const QColor& base, double t)
{
    const QColor& to = theme::line;
    return QColor::fromRgbF(float(base.redF() + (to.redF() - base.redF()) * t),
                            float(base.greenF() + (to.greenF() - base.greenF()) * t),
                            float(base.blueF() + (to.blueF() - base.blueF()) * t));
}

} // namespace pinora
