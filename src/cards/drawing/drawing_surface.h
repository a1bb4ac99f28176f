#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace pinora {

class CanvasView;
class DrawingBar;
class DrawingInput;
class DrawingLayer;
class DrawingMode;
class ToolPalette;

// Drawing mode in the window: the sketch layer over the canvas, pen and eraser input, the
// drawing bar, and the keys that act while drawing (Cmd or Ctrl+Z, with Shift to redo,
// Escape, Enter). The Draw tool, clicked or dropped on the canvas, starts a sketch; the tool
// palette hides while one is open.
//
// The keys are looked at before any other key handler of the window: the watcher installs
// itself on the application when drawing mode starts (the last filter installed is asked
// first) and goes away when it ends.
class DrawingSurface : public QObject {
    Q_OBJECT
public:
    DrawingSurface(DrawingMode& mode, CanvasView& canvas, QWidget* window, ToolPalette* palette = nullptr);
    ~DrawingSurface() override;

    DrawingBar& bar() const { return *m_bar; }
    DrawingLayer& layer() const { return *m_layer; }
    DrawingInput& input() const { return *m_input; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inWindow(QObject* watched) const;
    bool handleKey(QKeyEvent* event, bool act);

    DrawingMode& m_mode;
    QPointer<QWidget> m_window;
    DrawingBar* m_bar;
    DrawingLayer* m_layer;
    DrawingInput* m_input;
    bool m_watching = false;
};

} // namespace pinora
