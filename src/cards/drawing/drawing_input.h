#pragma once

#include <QObject>
#include <QPointer>

namespace pinora {

class CanvasView;
class DrawingMode;

// Pen and eraser input on the canvas while drawing mode is on. A primary press on the canvas
// surface starts a gesture (unless Space is held, which pans); the press never reaches cards or
// the canvas, and the surface keeps the pointer until the release. Other buttons, the wheel and
// Space-panning are left to the canvas. Presses on the window's own controls (palette, header,
// bars, menus, card toolbars) never reach the surface, so they never draw.
class DrawingInput : public QObject {
    Q_OBJECT
public:
    DrawingInput(DrawingMode& mode, CanvasView& canvas);
    ~DrawingInput() override;

    bool gestureActive() const { return m_gesture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncCanvas();
    void press(QPointF viewPoint);
    void move(QPointF viewPoint);
    void finish();
    double zoom() const;

    DrawingMode& m_mode;
    CanvasView& m_canvas;
    bool m_gesture = false;
    bool m_samplesKept = false;
    bool m_compressedBefore = true;
};

} // namespace pinora
