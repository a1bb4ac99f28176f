#pragma once

#include "document/records.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

namespace pinora {

// The card kind as written in documents ("text", "openArrow" style: lower-case words).
QString nodeTypeName(NodeType type);
std::optional<NodeType> nodeTypeFromName(const QString& name);

// Default size of a new card; an absent height means the card takes its laid-out height.
struct DefaultSize {
    double width;
    std::optional<double> height;
};
DefaultSize defaultSize(NodeType type);

// What each kind of card allows.
struct TypeTraits {
    bool columnCapable; // may sit in a column
    bool styleCopyable; // Copy Style takes something from it
    bool resizableWidth;
    bool resizableHeight;
    bool scalesProportionally; // in a group resize
    Size minGroupSize;         // minimum size in a group resize
    bool snapTarget;
};
const TypeTraits& typeTraits(NodeType type);

// Minimum size in a group resize; a title turned sideways swaps its minimum.
Size minGroupSize(const Node& node);

// The eleven kinds the tool palette offers, in its default order.
const std::array<NodeType, 11>& paletteTypes();

} // namespace pinora
