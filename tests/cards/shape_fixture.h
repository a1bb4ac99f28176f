#pragma once

#include "cards_fixture.h"
#include "common/test_util.h"

#include "canvas/selection/canvas_interaction.h"

#include <QMouseEvent>

namespace pinora::test {

// The cards fixture with the canvas's pointer handling (card drags, selection rectangle), for
// shape, line and frame cards.
struct ShapeFixture : CardsFixture {
    CanvasInteraction* interaction = new CanvasInteraction(store, *canvas);

    // A card of the kind with its top-left corner at p and this size (default when 0).
    QString addSized(NodeType type, Point p, double w = 0, double h = 0, DataPatch data = {})
    {
        AddNodeOptions o;
        if (w > 0)
            o.width = w;
        if (h > 0)
            o.height = h;
        o.data = data;
        const QString id = add(type, p, o);
        QApplication::processEvents();
        return id;
    }
    void select(const QString& id)
    {
        store.selectNodes(home, {id});
        QApplication::processEvents();
    }
    void click(QPointF canvasPoint)
    {
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(canvasPoint));
        QApplication::processEvents();
    }
    // A pointer move over the canvas with buttons held (or none, for hovering).
    void move(QPointF canvasPoint, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        const QPointF p = at(canvasPoint);
        QMouseEvent e(QEvent::MouseMove, p, surface()->mapToGlobal(p), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(surface(), &e);
    }
    // A drag on the canvas between canvas points, in a few steps.
    void dragCanvas(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(surface(), Qt::LeftButton, mods, at(from));
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4.0, Qt::LeftButton, mods);
        QTest::mouseRelease(surface(), Qt::LeftButton, mods, at(to));
        QApplication::processEvents();
    }
    QStringList selected() const
    {
        QStringList ids;
        for (const NodePtr& n : nodesOf(store.state(), home))
            if (n->selected)
                ids << n->id;
        return ids;
    }
    template <typename View> View* view(const QString& id) const
    {
        return dynamic_cast<View*>(canvas->cardView(id));
    }
};

} // namespace pinora::test
