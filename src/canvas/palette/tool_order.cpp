#include "canvas/palette/tool_order.h"

namespace pinora {

std::optional<ToolInsertion> toolInsertion(const QList<NodeType>& order, NodeType dragged, NodeType target,
                                           bool firstHalf)
{
    const qsizetype from = order.indexOf(dragged);
    const qsizetype at = order.indexOf(target);
    if (from < 0 || at < 0)
        return std::nullopt;
    const qsizetype point = firstHalf ? at : at + 1; // index the dragged tool would go before
    if (point == from || point == from + 1)
        return std::nullopt;
    return ToolInsertion{point < order.size() ? std::optional<NodeType>(order[point]) : std::nullopt};
}

QList<NodeType> reorderTools(const QList<NodeType>& order, NodeType dragged, const ToolInsertion& insertion)
{
    QList<NodeType> out = order;
    out.removeAll(dragged);
    const qsizetype at = insertion.before ? out.indexOf(*insertion.before) : -1;
    if (at < 0)
        out.append(dragged);
    else
        out.insert(at, dragged);
    return out;
}

} // namespace pinora
