#pragma once

#include "cards_fixture.h"
#include "common/test_util.h"

#include "canvas/selection/canvas_interaction.h"
#include "cards/column/column_rows.h"
#include "cards/column/column_view.h"
#include "document/node_factory.h"

#include <QMouseEvent>

namespace pinora::test {

// The cards fixture with card drags on the canvas and columns wired into their drop targets.
struct ColumnFixture : CardsFixture {
    CanvasInteraction* interaction;

    ColumnFixture() : interaction(new CanvasInteraction(store, *canvas))
    {
        connectColumnRows(interaction->cardDrag(), *canvas);
    }

    // A column at p holding notes with these texts, top to bottom; nothing selected.
    QString addColumn(Point p, const QStringList& notes, bool collapsed = false)
    {
        const QString id = add(NodeType::column, p);
        for (const QString& text : notes) {
            AddNodeOptions o;
            o.focus = false;
            DataPatch d;
            d.html = QStringLiteral("<p>%1</p>").arg(text);
            o.data = d;
            store.addNode(boardOf(id), NodeType::text, {0, 0}, o);
        }
        if (collapsed) {
            DataPatch c;
            c.collapsed = std::optional<bool>(true);
            store.updateNodeData(home, id, c);
        }
        store.selectNodes(home, {});
        settle(id);
        return id;
    }
    // Until the canvas has reported the column's laid-out size, which the drop hit test reads.
    void settle(const QString& columnId) const
    {
        waitUntil(
            [&] {
                const NodePtr n = node(columnId);
                return n->measured && n->measured->height == column(columnId)->cardSize().height();
            },
            1000);
    }
    // A column card whose board record does not exist.
    QString addMissingColumn(Point p)
    {
        NewNode request;
        request.type = NodeType::column;
        request.id = QStringLiteral("orphan-column");
        request.position = p;
        request.width = ColumnView::kDefaultWidth;
        request.timestamp = nowTimestamp();
        request.boardId = QStringLiteral("no-such-board");
        NodeChange add;
        add.kind = NodeChange::Kind::add;
        add.id = request.id;
        add.item = *createNode(request);
        store.applyNodeChanges(home, {add});
        return request.id;
    }
    QString boardOf(const QString& columnId) const { return node(columnId)->dataAs<ColumnData>()->boardId; }
    ColumnView* column(const QString& id) const { return dynamic_cast<ColumnView*>(canvas->cardView(id)); }
    QStringList idsOn(const QString& boardId) const
    {
        QStringList ids;
        for (const NodePtr& n : nodesOf(store.state(), boardId))
            ids << n->id;
        return ids;
    }
    // A point of an item (fractions of its box) in view coordinates.
    QPoint itemPoint(const QString& columnId, size_t row, double fx = 0.5, double fy = 0.5) const
    {
        ColumnView* c = column(columnId);
        const QRectF r = c->rowRect(row);
        return at(c->mapToScene(QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy)));
    }
    QPoint cardPoint(const QString& id, QPointF local) const
    {
        return at(canvas->cardView(id)->mapToScene(local));
    }
    size_t undoSteps() const { return store.history().past().size(); }

    void press(QPoint p) const { QTest::mousePress(surface(), Qt::LeftButton, {}, p); }
    void moveTo(QPoint p) const
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), surface()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(surface(), &move);
    }
    // Moves in a few steps from one point to another with the button held.
    void glide(QPoint from, QPoint to) const
    {
        for (int i = 1; i <= 4; ++i)
            moveTo((QPointF(from) + QPointF(to - from) * i / 4.0).toPoint());
    }
    void release(QPoint p) const { QTest::mouseRelease(surface(), Qt::LeftButton, {}, p); }
};

} // namespace pinora::test
