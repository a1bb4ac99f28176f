#include "document/selectors.h"

#include "document/id_set.h"

#include <QSet>

namespace pinora {

BoardPtr currentBoard(const State& s)
{
    if (const BoardPtr* b = s.boards.find(s.currentBoardId))
        return *b;
    if (const BoardPtr* root = s.boards.find(s.rootBoardId))
        return *root;
    return nullptr;
}

NodeList nodesOf(const State& s, const QString& boardId)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    return list ? *list : NodeList();
}

NodeList currentCards(const State& s)
{
    const BoardPtr board = currentBoard(s);
    return board ? nodesOf(s, board->id) : NodeList();
}

size_t cardCount(const State& s, const QString& boardId)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    return list ? list->size() : 0;
}

std::optional<FoundNode> findNode(const NodeList& list, const QString& nodeId)
{
    const uint64_t prefix = idPrefix(nodeId);
    size_t i = 0;
    for (const NodePtr& n : list) {
        if (idPrefix(n->id) == prefix && n->id == nodeId)
            return FoundNode{i, n};
        ++i;
    }
    return std::nullopt;
}

std::optional<FoundNode> findNode(const State& s, const QString& boardId, const QString& nodeId)
{
    const NodeList* list = s.nodesByBoard.find(boardId);
    return list ? findNode(*list, nodeId) : std::nullopt;
}

QStringList selectedIds(const NodeList& list)
{
    QStringList ids;
    list.forEachChunk([&](const void*, std::span<const NodePtr> chunk) {
        for (const NodePtr& n : chunk)
            if (n->selected)
                ids << n->id;
    });
    return ids;
}

std::optional<Selection> currentSelection(const State& s)
{
    const BoardPtr board = currentBoard(s);
    if (!board)
        return std::nullopt;
    const NodeList cards = nodesOf(s, board->id);
    const Selection own{board->id, selectedIds(cards)};
    if (!own.ids.isEmpty())
        return own;
    for (const NodePtr& n : cards) {
        const auto* column = n->dataAs<ColumnData>();
        if (!column)
            continue;
        for (const NodePtr& child : nodesOf(s, column->boardId))
            if (child->selected)
                return Selection{column->boardId, {child->id}};
    }
    return std::nullopt;
}

std::vector<BoardPtr> ancestorChain(const State& s, const QString& boardId)
{
    std::vector<BoardPtr> chain;
    const BoardPtr* start = s.boards.find(boardId);
    if (!start)
        return chain;
    QSet<QString> visited;
    std::optional<QString> id = (*start)->parentBoardId;
    while (id && !visited.contains(*id)) {
        const BoardPtr* board = s.boards.find(*id);
        if (!board)
            break;
        visited.insert(*id);
        if (!(*board)->isColumn())
            chain.insert(chain.begin(), *board);
        id = (*board)->parentBoardId;
    }
    return chain;
}

QString ownerBoardId(const BoardMap& boards, const QString& boardId)
{
    const BoardPtr* board = boards.find(boardId);
    if (board && (*board)->isColumn() && (*board)->parentBoardId)
        return *(*board)->parentBoardId;
    return boardId;
}

QStringList selectionScope(const State& s, const QString& boardId)
{
    const QString owner = ownerBoardId(s.boards, boardId);
    QStringList scope{owner};
    for (const NodePtr& n : nodesOf(s, owner))
        if (const auto* column = n->type == NodeType::column ? n->dataAs<ColumnData>() : nullptr)
            if (!scope.contains(column->boardId))
                scope << column->boardId;
    return scope;
}

std::optional<QString> columnCardShowing(const NodeList& list, const QString& columnBoardId)
{
    for (const NodePtr& n : list)
        if (const auto* column = n->dataAs<ColumnData>(); column && column->boardId == columnBoardId)
            return n->id;
    return std::nullopt;
}

} // namespace pinora
