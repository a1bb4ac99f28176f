/*
 * Produces the words a search result row shows: a kind name or word, a path of board names above
 * the hit, and a detail line. searchDetailLine picks between searchKindName for cards and columns
 * and boardCountsLine for other boards, and each function reads only the hit and the state it is
 * given.
 */
#include "search/search_hit_lines.h"

#include "document/node_types.h"
#include "document/selectors.h"

#include <QStringList>

namespace pinora {

QString searchKindName(const SearchHit& hit)
{
    if (hit.kind == SearchHit::Kind::board)
        return hit.isColumn() ? QStringLiteral("Column") : QStringLiteral("Board");
    // A card hit without a node counts as a text card, so it reads as Note, as does any type not
    // listed.
    switch (hit.node ? hit.node->type : NodeType::text) {
    case NodeType::title:
        return QStringLiteral("Title");
    case NodeType::todo:
        return QStringLiteral("To-do");
    case NodeType::url:
        return QStringLiteral("Link");
    case NodeType::file:
        return QStringLiteral("File");
    default:
        return QStringLiteral("Note");
    }
}

QString searchKindWord(const SearchHit& hit)
{
    if (hit.kind == SearchHit::Kind::board)
        return hit.isColumn() ? QStringLiteral("column") : QStringLiteral("board");
    return nodeTypeName(hit.node ? hit.node->type : NodeType::text);
}

QString searchPathLine(const State& s, const SearchHit& hit)
{
    QStringList names;
    // For a card, the chain starts from the board a click opens (a column's parent), and that
    // board's own name is added after it only if the state still holds it.
    const QString& from = hit.kind == SearchHit::Kind::board ? hit.boardId : hit.openBoardId;
    for (const BoardPtr& b : ancestorChain(s, from))
        names << b->name;
    if (hit.kind == SearchHit::Kind::card)
        if (const BoardPtr* open = s.boards.find(hit.openBoardId))
            names << (*open)->name;
    return names.join(QStringLiteral(" / "));
}

QString boardCountsLine(const State& s, const QString& boardId)
{
    int boards = 0;
    int cards = 0;
    for (const NodePtr& n : nodesOf(s, boardId)) {
        if (n->type == NodeType::board) {
            ++boards;
        } else if (const auto* column = n->type == NodeType::column ? n->dataAs<ColumnData>() : nullptr) {
            for (const NodePtr& child : nodesOf(s, column->boardId))
                ++(child->type == NodeType::board ? boards : cards);
        } else {
            ++cards;
        }
    }
    if (boards == 0 && cards == 0)
        return QStringLiteral("Empty");
    QStringList parts;
    if (boards)
        parts << QStringLiteral("%1 %2").arg(boards).arg(boards == 1 ? "board" : "boards");
    if (cards)
        parts << QStringLiteral("%1 %2").arg(cards).arg(cards == 1 ? "card" : "cards");
    return parts.join(QStringLiteral(", "));
}

QString searchDetailLine(const State& s, const SearchHit& hit)
{
    if (hit.kind == SearchHit::Kind::card || hit.isColumn())
        return searchKindName(hit);
    return boardCountsLine(s, hit.boardId);
}

} // namespace pinora
