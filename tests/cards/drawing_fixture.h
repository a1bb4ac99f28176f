#pragma once

#include "canvas/canvas_view.h"
#include "canvas/palette/tool_palette.h"
#include "cards/card_views.h"
#include "cards/drawing/drawing_bar.h"
#include "cards/drawing/drawing_mode.h"
#include "cards/drawing/drawing_surface.h"
#include "cards/drawing/drawing_view.h"
#include "document/board_store.h"
#include "document/selectors.h"
#include "document/settings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace pinora::test {

// A drawing card with its top-left corner at p, not selected.
inline QString addDrawingCard(BoardStore& store, const QString& boardId, Point p, double width, double height,
                              const DrawingData& data)
{
    AddNodeOptions o;
    o.width = width;
    o.height = height;
    o.focus = false;
    DataPatch patch;
    patch.strokes = data.strokes;
    patch.naturalWidth = data.naturalWidth;
    patch.naturalHeight = data.naturalHeight;
    o.data = patch;
    const QString id = store.addNode(boardId, NodeType::drawing, p, o);
    store.updateNodePosition(boardId, id, p);
    store.selectNodes(boardId, {});
    return id;
}

// A shown window of 1000 x 700 as the application lays it out: the canvas filling it, the tool
// palette, and drawing mode with its surface, over a fresh store with the real card views.
struct DrawingFixture {
    BoardStore store;
    SettingsStore settings;
    DrawingMode mode{store};
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CanvasView* canvas = nullptr;
    ToolPalette* palette = nullptr;
    DrawingSurface* surface = nullptr;
    QString home = store.state().rootBoardId;

    DrawingFixture()
    {
        registerCardViews(registry);
        registerDrawingView(registry, mode);
        window->resize(1000, 700);
        canvas = new CanvasView(store, registry, theme, window.get());
        canvas->setGeometry(0, 0, 1000, 700);
        palette = new ToolPalette(store, settings, *canvas, window.get());
        surface = new DrawingSurface(mode, *canvas, window.get(), palette);
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }

    QWidget* view() const { return canvas->viewport(); }
    DrawingBar& bar() const { return surface->bar(); }
    NodeList cards() const { return nodesOf(store.state(), store.state().currentBoardId); }
    NodePtr node(const QString& id) const
    {
        const auto found = findNode(store.state(), home, id);
        return found ? found->node : nullptr;
    }
    QPoint at(QPointF canvasPoint) const { return canvas->toView(canvasPoint).toPoint(); }

    QString addDrawing(Point p, double width, double height, const DrawingData& data)
    {
        return addDrawingCard(store, home, p, width, height, data);
    }

    void move(QPointF viewPoint, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers mods = {}) const
    {
        QMouseEvent e(QEvent::MouseMove, viewPoint, view()->mapToGlobal(viewPoint), Qt::NoButton, buttons,
                      mods);
        QApplication::sendEvent(view(), &e);
    }
    // A pointer gesture on the canvas surface through the given view points.
    void stroke(const QList<QPointF>& points, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mousePress(view(), button, {}, points.first().toPoint());
        for (qsizetype i = 1; i < points.size(); ++i)
            move(points[i], button);
        QTest::mouseRelease(view(), button, {}, points.last().toPoint());
    }
    void key(int key, Qt::KeyboardModifiers mods = {}) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
};

inline Stroke makeStroke(std::vector<double> points, double width = 4,
                         QString color = QStringLiteral("#2b2a27"))
{
    return Stroke{std::move(color), width, std::move(points)};
}

} // namespace pinora::test
