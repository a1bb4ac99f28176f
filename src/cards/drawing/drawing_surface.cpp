#include "cards/drawing/drawing_surface.h"

#include "canvas/canvas_view.h"
#include "canvas/palette/tool_palette.h"
#include "cards/drawing/drawing_bar.h"
#include "cards/drawing/drawing_input.h"
#include "cards/drawing/drawing_layer.h"
#include "cards/drawing/drawing_mode.h"

#include <QApplication>
#include <QKeyEvent>

namespace pinora {

DrawingSurface::DrawingSurface(DrawingMode& mode, CanvasView& canvas, QWidget* window, ToolPalette* palette)
    : QObject(window), m_mode(mode), m_window(window), m_bar(new DrawingBar(mode, window)),
      m_layer(new DrawingLayer(mode, canvas.overlayLayer())), m_input(new DrawingInput(mode, canvas))
{
    connect(&canvas, &CanvasView::drawingRequested, &mode, [&mode] { mode.start(); });
    if (palette) {
        connect(palette, &ToolPalette::drawingRequested, &mode, [&mode] { mode.start(); });
        QPointer<ToolPalette> guard(palette);
        connect(&mode, &DrawingMode::activeChanged, palette, [guard](bool active) {
            if (guard)
                guard->setDrawingActive(active);
        });
        palette->setDrawingActive(mode.active());
    }
    connect(&mode, &DrawingMode::activeChanged, this, [this](bool active) {
        if (active == m_watching)
            return;
        m_watching = active;
        if (active)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    });
}

DrawingSurface::~DrawingSurface()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

bool DrawingSurface::inWindow(QObject* watched) const
{
    if (!m_window || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == m_window || m_window->isAncestorOf(widget) || m_bar->owns(widget);
}

bool DrawingSurface::handleKey(QKeyEvent* e, bool act)
{
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    const bool cmd = m & (Qt::ControlModifier | Qt::MetaModifier);
    const int key = e->key();
    if (cmd && !(m & Qt::AltModifier) && key == Qt::Key_Z) {
        if (act)
            (m & Qt::ShiftModifier) ? m_mode.redo() : m_mode.undo();
        return true;
    }
    if (m == Qt::NoModifier && key == Qt::Key_Escape) {
        // An open popover of the bar takes the Escape itself and only closes.
        if (m_bar->popoverOpen())
            return false;
        if (act)
            m_mode.cancel();
        return true;
    }
    if (m == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (act)
            m_mode.save();
        return true;
    }
    return false;
}

bool DrawingSurface::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !m_mode.active() ||
        !inWindow(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so that no shortcut of the window takes the key before its press arrives.
        if (!handleKey(key, false))
            return false;
        event->accept();
        return true;
    }
    return handleKey(key, true);
}

} // namespace pinora
