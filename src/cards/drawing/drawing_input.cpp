#include "cards/drawing/drawing_input.h"

#include "canvas/canvas_view.h"
#include "cards/drawing/drawing_mode.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QMouseEvent>

namespace pinora {

DrawingInput::DrawingInput(DrawingMode& mode, CanvasView& canvas)
    : QObject(&canvas), m_mode(mode), m_canvas(canvas)
{
    // Installed last, these filters see the surface's events before the canvas's own handlers.
    canvas.viewport()->installEventFilter(this);
    canvas.installEventFilter(this);
    connect(&mode, &DrawingMode::activeChanged, this, [this](bool active) {
        // A sketch that ends mid-gesture (Escape with the button held) drops the gesture.
        if (!active)
            m_gesture = false;
        syncCanvas();
    });
    connect(&mode, &DrawingMode::penChanged, this, &DrawingInput::syncCanvas);
    syncCanvas();
}

DrawingInput::~DrawingInput()
{
    if (m_samplesKept)
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, m_compressedBefore);
}

void DrawingInput::syncCanvas()
{
    const bool on = m_mode.active();
    if (on && !m_canvas.drawingMode()) {
        // No card keeps the keyboard while drawing: a field being edited commits and closes.
        if (m_canvas.scene()->focusItem())
            m_canvas.scene()->setFocusItem(nullptr);
        m_canvas.setFocus(Qt::OtherFocusReason);
    }
    if (on != m_canvas.drawingMode() || on)
        m_canvas.setDrawingMode(on, m_mode.tool() == DrawingTool::eraser);
    // While drawing, every pointer sample the system reports is delivered, not just the latest.
    if (on != m_samplesKept) {
        m_samplesKept = on;
        if (on) {
            m_compressedBefore = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
            QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
        } else {
            QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, m_compressedBefore);
        }
    }
}

double DrawingInput::zoom() const
{
    return m_canvas.liveViewport().zoom;
}

void DrawingInput::press(QPointF viewPoint)
{
    if (m_gesture)
        finish();
    m_gesture = true;
    m_canvas.setFocus(Qt::MouseFocusReason);
    const QPointF p = m_canvas.toCanvas(viewPoint);
    if (m_mode.tool() == DrawingTool::pen)
        m_mode.beginStroke(p);
    else
        m_mode.markNear(p, DrawingMode::kEraserReach / zoom());
}

void DrawingInput::move(QPointF viewPoint)
{
    const QPointF p = m_canvas.toCanvas(viewPoint);
    if (m_mode.tool() == DrawingTool::pen)
        m_mode.extendStroke(p, DrawingMode::kMinPointGap / zoom());
    else
        m_mode.markNear(p, DrawingMode::kEraserReach / zoom());
}

void DrawingInput::finish()
{
    if (!m_gesture)
        return;
    m_gesture = false;
    if (m_mode.current())
        m_mode.finishStroke();
    else
        m_mode.eraseMarked();
}

bool DrawingInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_mode.active())
        return false;
    if (watched == &m_canvas) {
        // The release may never come when another window takes over: the gesture ends there.
        if (event->type() == QEvent::FocusOut)
            finish();
        return false;
    }
    if (watched != m_canvas.viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || m_canvas.spaceHeld())
            return false;
        press(e->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_gesture) {
            move(e->position());
            return true;
        }
        // Without a button the cards must not hover or change the pointer; a pan with another
        // button (or with Space) goes on as usual.
        return e->buttons() == Qt::NoButton;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_gesture || e->button() != Qt::LeftButton)
            return false;
        finish();
        return true;
    }
    default:
        return false;
    }
}

} // namespace pinora
