#pragma once

#include "document/state.h"

#include <QStringList>

#include <optional>

// Checks and repairs of the board tree of a loaded document.
namespace pinora {

// Everything wrong with the board tree, one sentence each: a missing root or current board, a
// root or current board that is a column, cards opening missing boards, boards opened by several
// cards, parents that disagree with the card that opens a board or form a cycle, boards no card
// opens, and card lists of missing boards.
QStringList treeProblems(const State& s);

// The state with what the views rely on made true again: the root is a board with no parent,
// every board has a card list, a card opening a missing board gets an empty one, each opened
// board names the board of its card as parent, the current board is a board that can be shown
// and recent boards exist. Each change is noted in repaired. Nothing when the root board is
// missing and no other board can take its place: the document cannot be trusted then.
std::optional<State> repairTree(const State& s, const QString& now, QStringList& repaired);

} // namespace pinora
