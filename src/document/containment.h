#pragma once

#include "document/state.h"

#include <QStringList>

#include <vector>

namespace pinora {

struct Removal {
    State state;                  // without the cards and every board below them
    std::vector<NodePtr> removed; // the removed cards, in list order
};

// Removes the listed cards from a board. A removed board or column card takes its board along,
// with that board's own board and column cards, all the way down: their card lists and
// viewports go too. The root board and the board being edited are never dropped, even when a
// damaged document has a card pointing at them.
Removal removeCards(const State& s, const QString& boardId, const QStringList& ids);

// The board a board or column card opens, if the card is one.
std::optional<QString> childBoardOf(const Node& node);

} // namespace pinora
