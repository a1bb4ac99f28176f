#pragma once

#include <QWidget>

namespace pinora {

// A card that floats above the window: rounded, 1 px line border, card background and the
// floating shadow, drawn inside a margin left around it for the shadow (margin()).
class FloatingCard : public QWidget {
public:
    FloatingCard(double radius, QWidget* parent);

    // How far the shadow reaches outside the card: the widget is this much larger on each side.
    static int margin();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
};

} // namespace pinora
