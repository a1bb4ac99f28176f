#pragma once

#include <QColor>

class QGraphicsObject;
class QVariantAnimation;

namespace pinora {

// The breathing of a card whose content is still loading: a value from 0 to 1 and back over
// 1.4 s, looping, that repaints the item on every step. Owned by the item; started by the caller.
QVariantAnimation* makeLoadingPulse(QGraphicsObject* item);

// A fill at a point of the pulse: the colour eased towards the line colour.
QColor pulseFill(const QColor& base, double t);

} // namespace pinora
