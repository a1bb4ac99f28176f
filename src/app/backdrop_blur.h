#pragma once

#include <QImage>

class QPainter;
class QRect;
class QWidget;

namespace pinora {

// The blurred picture of what lies under a translucent widget. While the widget paints, the
// window's drawing beneath it is already done: it is read back from the paint device, made
// small, blurred and drawn back over the widget's box, edges extended. A paint of part of the
// widget reuses the last blur and asks for a whole paint, as the picture outside that part
// already holds the widget itself.
class BackdropBlur {
public:
    explicit BackdropBlur(double radius) : m_radius(radius) {}

    // Paints the backdrop with a painter begun on the widget; returns false (and paints
    // nothing) where the device below can't be read back, such as a printer or a picture.
    bool paint(QPainter& painter, QWidget& widget, const QRect& dirty);

private:
    double m_radius;
    QImage m_blurred;
};

} // namespace pinora
