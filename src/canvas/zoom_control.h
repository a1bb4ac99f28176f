#pragma once

#include <QWidget>

class QToolButton;

namespace pinora {

class CanvasView;

// The "Zoom" group of the header: zoom out, the live percentage (reset to 100%), zoom in.
class ZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControl(CanvasView& canvas, QWidget* parent = nullptr);

    QToolButton* zoomOutButton() const { return m_out; }
    QToolButton* resetButton() const { return m_reset; }
    QToolButton* zoomInButton() const { return m_in; }
    // round(zoom * 100) followed by "%".
    static QString percentText(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CanvasView& m_canvas;
    QToolButton* m_out;
    QToolButton* m_reset;
    QToolButton* m_in;
};

} // namespace pinora
