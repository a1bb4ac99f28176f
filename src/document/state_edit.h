#pragma once

#include "document/state.h"

#include <QStringList>

#include <memory>

// Building blocks for actions: new records from old ones, lists put back into the state.
namespace pinora {

// A copy of the card to change; the original stays as it is.
inline std::shared_ptr<Node> editNode(const NodePtr& node)
{
    return std::make_shared<Node>(*node);
}
inline std::shared_ptr<Board> editBoard(const BoardPtr& board)
{
    return std::make_shared<Board>(*board);
}

// The state with the board's card list replaced; unchanged lists leave the map as it was.
State withList(const State& s, const QString& boardId, const NodeList& list);

// The card list with every card of the board unselected (shared when none was selected).
NodeList unselectAll(const NodeList& list);
NodePtr withSelected(const NodePtr& node, bool selected);

// Unselects every card on the boards of the board's selection scope, except on keepBoard.
State clearSelection(const State& s, const QString& boardId, const QString& keepBoard = {});

// The card's data replaced, or the card itself when the data is equal.
NodePtr withData(const NodePtr& node, NodeData data, const QString& now);

} // namespace pinora
