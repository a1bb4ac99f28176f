#include "cards/column/column_rows.h"

#include "canvas/canvas_view.h"
#include "canvas/selection/card_drag.h"
#include "canvas/selection/selection_rules.h"
#include "cards/column/column_view.h"
#include "document/board_store.h"

#include <QApplication>

namespace pinora {

int columnRowsAbove(const CanvasView& canvas, const Node& column, const QPointF& viewPoint)
{
    const auto* view = dynamic_cast<const ColumnView*>(canvas.cardView(column.id));
    return view ? view->rowsAbove(viewPoint) : 0;
}

void connectColumnRows(CardDrag& drag, const CanvasView& canvas)
{
    const CanvasView* shown = &canvas;
    drag.setRowsAbove([shown](const Node& column, const QPointF& viewPoint) {
        return columnRowsAbove(*shown, column, viewPoint);
    });
}

std::optional<DropTarget> childDropTargetAt(const CanvasView& canvas, const QPoint& global, NodeType kind)
{
    const QPointF viewPoint = canvas.viewport()->mapFromGlobal(QPointF(global));
    DropProbe probe;
    probe.markerBoardId = dropBoardMarkerAt(global);
    probe.rowsAbove = [&](const Node& column) { return columnRowsAbove(canvas, column, viewPoint); };
    const QPointF p = canvas.toCanvas(viewPoint);
    const NodeType kinds[] = {kind};
    return dropTargetAt(canvas.store().state(), {p.x(), p.y()}, probe, {}, kinds);
}

bool overCanvas(const CanvasView& canvas, const QPoint& global)
{
    const QWidget* surface = canvas.viewport();
    if (!surface->isVisible() || !surface->rect().contains(surface->mapFromGlobal(global)))
        return false;
    const QWidget* under = QApplication::widgetAt(global);
    return under == surface || (under && surface->isAncestorOf(under));
}

} // namespace pinora
