#include "document/containment.h"

#include "document/id_set.h"

#include <QSet>

namespace pinora {

std::optional<QString> childBoardOf(const Node& node)
{
    // The kind first: it sits in the card itself, the data behind one more pointer.
    if (node.type != NodeType::board && node.type != NodeType::column)
        return std::nullopt;
    if (const auto* board = node.dataAs<BoardData>())
        return board->boardId;
    if (const auto* column = node.dataAs<ColumnData>())
        return column->boardId;
    return std::nullopt;
}

namespace {

void dropBoard(State& s, const QString& boardId, QSet<QString>& visited)
{
    if (visited.contains(boardId))
        return;
    visited.insert(boardId);
    if (const NodeList* list = s.nodesByBoard.find(boardId))
        for (const NodePtr& n : *list)
            if (const auto child = childBoardOf(*n))
                dropBoard(s, *child, visited);
    s.boards = s.boards.erase(boardId);
    s.nodesByBoard = s.nodesByBoard.erase(boardId);
    s.viewportByBoard = s.viewportByBoard.erase(boardId);
}

} // namespace

Removal removeCards(const State& s, const QString& boardId, const QStringList& ids)
{
    Removal out{s, {}};
    const NodeList* list = s.nodesByBoard.find(boardId);
    if (!list || ids.isEmpty())
        return out;
    const IdSet wanted(ids);
    const NodeList kept = list->removeIf([&](const NodePtr& n) {
        if (!wanted.contains(n->id))
            return false;
        out.removed.push_back(n);
        return true;
    });
    if (out.removed.empty())
        return out;
    out.state.nodesByBoard = s.nodesByBoard.set(boardId, kept);
    QSet<QString> visited{boardId, s.rootBoardId};
    for (const NodePtr& n : out.removed)
        if (const auto child = childBoardOf(*n))
            dropBoard(out.state, *child, visited);
    return out;
}

} // namespace pinora
