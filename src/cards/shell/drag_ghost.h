#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class QPainter;

namespace pinora {

// The copy of a dragged item that follows the pointer above everything in the window: a
// picture of the item as drawn at the canvas zoom, on the card colour with 8 px corners and the
// floating shadow, at 92 %. It never takes the pointer.
class DragGhost : public QWidget {
public:
    static constexpr double kOpacity = 0.92;
    static constexpr double kRadius = 8;

    // box: the item's size on the screen; picture: the item drawn at that size.
    DragGhost(QWidget* window, QPixmap picture, QSizeF box);
    // The same, drawing the picture with draw (a painter at the box's scale, antialiased) at the
    // window's pixel ratio.
    DragGhost(QWidget* window, QSizeF box, const std::function<void(QPainter&)>& draw);

    // Room kept around the box for the shadow.
    static int margin();
    // Puts the box's top-left corner at a global point and keeps the ghost on top.
    void placeAt(const QPointF& globalTopLeft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QSizeF m_box;
};

} // namespace pinora
