#pragma once

#include "document/state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Read-only questions views ask of the state.
namespace pinora {

// The board of currentBoardId, else the root board, else null.
BoardPtr currentBoard(const State& s);
// The cards of the current board (empty when it has no list).
NodeList currentCards(const State& s);
// The cards of a board (empty when it has no list).
NodeList nodesOf(const State& s, const QString& boardId);
size_t cardCount(const State& s, const QString& boardId);

struct FoundNode {
    size_t index;
    NodePtr node;
};
std::optional<FoundNode> findNode(const NodeList& list, const QString& nodeId);
std::optional<FoundNode> findNode(const State& s, const QString& boardId, const QString& nodeId);

struct Selection {
    QString boardId;
    QStringList ids;
    bool operator==(const Selection&) const = default;
};
// The ids of a list's selected cards, in list order.
QStringList selectedIds(const NodeList& list);
// The selected cards of the current board; else the first selected card inside its columns.
std::optional<Selection> currentSelection(const State& s);

// Ancestors of a board from the root down, without column boards; stops at a missing board or
// a repeated id, so broken parent links never hang the walk.
std::vector<BoardPtr> ancestorChain(const State& s, const QString& boardId);

// The board a board is shown on: a column board's parent, else the board itself.
QString ownerBoardId(const BoardMap& boards, const QString& boardId);

// The card of a list that shows a column board (the column card whose board it is), if any.
std::optional<QString> columnCardShowing(const NodeList& list, const QString& columnBoardId);

// The owner board and the column boards of the columns on it, owner first.
QStringList selectionScope(const State& s, const QString& boardId);

} // namespace pinora
