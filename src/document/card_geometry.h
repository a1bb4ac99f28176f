#pragma once

#include "document/records.h"

#include <QStringList>

#include <optional>
#include <span>

namespace pinora {

// A card's size: own, else laid out, else the kind's default; a height known nowhere is
// missingHeight (the card box uses 80, rotation and group resize use 0).
Size cardSize(const Node& node, double missingHeight = 80);

// The card's rectangle on its board.
Rect cardBox(const Node& node);

// The smallest rectangle around the cards' boxes; none for no cards.
std::optional<Rect> boundsOf(std::span<const NodePtr> nodes);

// The card without the fields the canvas adds while showing it.
NodePtr stripNode(const NodePtr& node);
bool hasTransientFields(const Node& node);

// Stored assets a card refers to (pictures, files, link preview images).
QStringList assetIdsOf(const Node& node);

} // namespace pinora
