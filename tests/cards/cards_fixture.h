#pragma once

#include "canvas/canvas_view.h"
#include "cards/card_views.h"
#include "document/board_store.h"
#include "document/node_factory.h"
#include "document/selectors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace pinora::test {

inline NodePtr nodeIn(const State& s, const QString& boardId, const QString& nodeId)
{
    const auto found = findNode(s, boardId, nodeId);
    return found ? found->node : nullptr;
}

// A shown canvas of 1000 x 700 with the real card views.
struct CardsFixture {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<CanvasView> canvas;
    QString home = store.state().rootBoardId;

    CardsFixture()
    {
        registerCardViews(registry);
        canvas = std::make_unique<CanvasView>(store, registry, theme);
        canvas->resize(1000, 700);
        canvas->show();
        QApplication::setActiveWindow(canvas.get());
    }

    // A card with its top-left corner at p, not selected and not asked to edit.
    QString add(NodeType type, Point p, AddNodeOptions o = {})
    {
        o.focus = false;
        const QString id = store.addNode(home, type, p, o);
        store.updateNodePosition(home, id, p);
        store.selectNodes(home, {});
        return id;
    }
    NodePtr node(const QString& id) const { return nodeIn(store.state(), home, id); }
    // A board card whose board record does not exist.
    void addMissingBoardTile(const QString& id, Point p)
    {
        NewNode request;
        request.type = NodeType::board;
        request.id = id;
        request.position = p;
        request.timestamp = nowTimestamp();
        request.boardId = QStringLiteral("no-such-board");
        NodeChange add;
        add.kind = NodeChange::Kind::add;
        add.id = request.id;
        add.item = *createNode(request);
        store.applyNodeChanges(home, {add});
    }
    QWidget* surface() const { return canvas->viewport(); }
    QPoint at(QPointF canvasPoint) const { return canvas->toView(canvasPoint).toPoint(); }

    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) const
    {
        QTest::mousePress(surface(), Qt::LeftButton, mods, from);
        for (int i = 1; i <= 4; ++i) {
            const QPointF p = QPointF(from) + (QPointF(to - from) * i / 4.0);
            QMouseEvent move(QEvent::MouseMove, p, surface()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             mods);
            QApplication::sendEvent(surface(), &move);
        }
        QTest::mouseRelease(surface(), Qt::LeftButton, mods, to);
    }
};

} // namespace pinora::test
