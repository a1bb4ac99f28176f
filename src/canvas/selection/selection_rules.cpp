#include "canvas/selection/selection_rules.h"

#include "document/card_geometry.h"
#include "document/node_types.h"
#include "document/selectors.h"

#include <algorithm>

namespace pinora {

namespace {

// The box the drop hit test uses: the laid-out size first, then the record's, then the default;
// a height known nowhere counts as 0.
Rect hitBox(const Node& n)
{
    const DefaultSize fallback = defaultSize(n.type);
    const double w = n.measured ? n.measured->width : n.width.value_or(fallback.width);
    const double h = n.measured ? n.measured->height : n.height ? *n.height : fallback.height.value_or(0);
    return {n.position.x, n.position.y, w, h};
}

bool contains(const Rect& r, Point p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

} // namespace

Rect spannedRect(Point a, Point b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

QStringList cardsTouchedBy(const NodeList& cards, const Rect& rect)
{
    QStringList ids;
    for (const NodePtr& n : cards) {
        const Rect b = cardBox(*n);
        if (b.x <= rect.x + rect.width && b.x + b.width >= rect.x && b.y <= rect.y + rect.height &&
            b.y + b.height >= rect.y)
            ids << n->id;
    }
    return ids;
}

QStringList cardsSelectedBy(const NodeList& cards, const Rect& rect)
{
    QStringList ids;
    for (const NodePtr& n : cards) {
        const Rect b = cardBox(*n);
        bool selected;
        if (n->type == NodeType::frame) {
            selected = b.x >= rect.x && b.y >= rect.y && b.x + b.width <= rect.x + rect.width &&
                       b.y + b.height <= rect.y + rect.height;
        } else {
            const double w = std::min(b.x + b.width, rect.x + rect.width) - std::max(b.x, rect.x);
            const double h = std::min(b.y + b.height, rect.y + rect.height) - std::max(b.y, rect.y);
            selected = w > 0 && h > 0;
        }
        if (selected)
            ids << n->id;
    }
    return ids;
}

bool selectionEquals(const NodeList& cards, const QStringList& ids)
{
    qsizetype i = 0;
    for (const NodePtr& n : cards) {
        if (!n->selected)
            continue;
        if (i >= ids.size() || ids[i] != n->id)
            return false;
        ++i;
    }
    return i == ids.size();
}

std::optional<DropTarget> dropTargetAt(const State& state, Point canvasPoint, const DropProbe& probe,
                                       const QStringList& excludedIds, std::span<const NodeType> kinds)
{
    if (probe.markerBoardId && state.boards.contains(*probe.markerBoardId) &&
        *probe.markerBoardId != state.currentBoardId)
        return DropTarget{*probe.markerBoardId, QString(), std::nullopt};
    const NodeList cards = nodesOf(state, state.currentBoardId);
    for (size_t i = cards.size(); i-- > 0;) {
        const NodePtr& n = cards[i];
        if (excludedIds.contains(n->id) || !contains(hitBox(*n), canvasPoint))
            continue;
        if (const auto* board = n->dataAs<BoardData>(); board && n->type == NodeType::board)
            return DropTarget{board->boardId, n->id, std::nullopt};
        if (const auto* column = n->dataAs<ColumnData>(); column && n->type == NodeType::column) {
            for (NodeType k : kinds)
                if (!typeTraits(k).columnCapable)
                    return std::nullopt;
            const int index = column->collapsed.value_or(false) ? int(cardCount(state, column->boardId))
                              : probe.rowsAbove                 ? probe.rowsAbove(*n)
                                                                : 0;
            return DropTarget{column->boardId, n->id, index};
        }
    }
    return std::nullopt;
}

} // namespace pinora
