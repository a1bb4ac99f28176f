#pragma once

#include "canvas/canvas_view.h"
#include "canvas/theme.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QPainter>

#include <memory>

namespace pinora::test {

// A plain box as card view: its own size, else 100 x 60. Counts what the canvas asks of it.
class BoxCard : public CardView {
public:
    using CardView::CardView;
    QSizeF cardSize() const override { return {node()->width.value_or(100), node()->height.value_or(60)}; }
    int updates = 0;

protected:
    void paintCard(QPainter& p, const QStyleOptionGraphicsItem*) override
    {
        p.fillRect(QRectF(QPointF(0, 0), cardSize()), Qt::white);
    }
    void nodeChanged(const NodePtr&) override { ++updates; }

public:
    int editRequests = 0;
    void editRequested() override { ++editRequests; }
};

inline NodePtr nodeIn(const State& s, const QString& boardId, const QString& nodeId)
{
    const auto found = findNode(s, boardId, nodeId);
    return found ? found->node : nullptr;
}

// A shown canvas of 800 x 600 over a fresh store whose every kind is drawn as a BoxCard.
struct CanvasFixture {
    BoardStore store;
    CardViewRegistry registry;
    theme::CanvasTheme theme;
    std::unique_ptr<CanvasView> canvas;
    QString home = store.state().rootBoardId;

    CanvasFixture()
    {
        for (int t = 0; t < kNodeTypeCount; ++t)
            registry.registerView(
                NodeType(t), [](const CardViewContext& c, const NodePtr& n) { return new BoxCard(c, n); });
        canvas = std::make_unique<CanvasView>(store, registry, theme);
        canvas->resize(800, 600);
        canvas->show();
    }

    QString addCard(Point p, double width = 100, double height = 60)
    {
        AddNodeOptions o;
        o.width = width;
        o.height = height;
        o.focus = false;
        // addNode centres the card on the point; put its corner there instead.
        const QString board = store.state().currentBoardId;
        const QString id = store.addNode(board, NodeType::text, p, o);
        store.updateNodePosition(board, id, p);
        return id;
    }
    BoxCard* box(const QString& id) const { return static_cast<BoxCard*>(canvas->cardView(id)); }
    QWidget* surface() const { return canvas->viewport(); }
};

} // namespace pinora::test
